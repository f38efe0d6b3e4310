# Turns content/ into the build's resource tree and streaming-assets packages:
#
#   content/resources/**                      -> Resources/** (unchanged)
#   content/scenes/**/*.json                  -> Resources/Scenes/** (sub-scenes keep their folder)
#   content/settings.json                     -> settings.json beside the programs
#   content/localisation/Dictionary<XX>.json  -> Resources/Localisation/
#   content/sprites/**/*.svg                  -> Resources/Sprites/**/*.png   (rsvg-convert)
#   content/flags/<XX>.svg                    -> Resources/FlagIcons/<XX>.png (rsvg-convert)
#   Lato, DejaVu (system), Montserrat (.deps) -> Resources/Fonts/
#   VANTARO_EDITION                           -> Resources/lang.txt
#   gen/sounds/*.wav (content/tools/synth)    -> StreamingAssets/androidBundles/sounds
#   content/questions/database<XX>.json       -> StreamingAssets/androidBundles/data<xx>
#                                                and, all together, StreamingAssets/questions
#                                                (stored uncompressed, by content/tools/pack)
#
# Every file is its own build step, so a build redoes only what changed. Packages are zip
# archives of plain entry names, written with a fixed time stamp so equal inputs give equal
# archives. The target `vantaro_content` builds all of it.

get_filename_component(_vantaro_repo "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VANTARO_CONTENT_DIR "${_vantaro_repo}/content")
set(VANTARO_GEN_DIR "${CMAKE_BINARY_DIR}/gen")
set(VANTARO_SOUNDS_STAGING_DIR "${VANTARO_GEN_DIR}/sounds")
set(VANTARO_BUNDLES_DIR "${VANTARO_STREAMING_DIR}/androidBundles")

set(VANTARO_EDITIONS EN BR CO DE ES FR GB GR HU IT NL PL PR RO RU TR VI)
if(NOT VANTARO_EDITION IN_LIST VANTARO_EDITIONS)
  list(JOIN VANTARO_EDITIONS " " _editions)
  message(FATAL_ERROR "VANTARO_EDITION \"${VANTARO_EDITION}\" is not one of: ${_editions}")
endif()

# The sound player's clips, by asset name; each must be in the sounds package.
set(VANTARO_SOUND_CLIPS
  pods claps TouchSound GameStart Question1_5 Question6_10 Question11 Question15
  RightAnswer WrongAnswer 50x50 CallFriend ZalHelp SecondChance AnswerAccepted
  chooseAnswer time_up win)

set(VANTARO_LATO_DIR "/usr/share/fonts/truetype/lato" CACHE PATH "Folder of the Lato fonts")
set(VANTARO_MONTSERRAT_DIR "${_vantaro_repo}/.deps/fonts/node_modules/@expo-google-fonts/montserrat"
  CACHE PATH "Folder of the Montserrat fonts (installed by scripts/setup)")

find_program(VANTARO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VANTARO_SOX sox REQUIRED)

set(_vantaro_zip_mtime "2000-01-01 00:00:00Z")

# ---- helpers ----------------------------------------------------------------------------

function(_vantaro_content_output file)
  set_property(GLOBAL APPEND PROPERTY VANTARO_CONTENT_OUTPUTS "${file}")
endfunction()

function(_vantaro_copy src dst)
  get_filename_component(dir "${dst}" DIRECTORY)
  add_custom_command(OUTPUT "${dst}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${src}" "${dst}"
    DEPENDS "${src}"
    COMMENT "Content ${dst}"
    VERBATIM)
  _vantaro_content_output("${dst}")
endfunction()

# The picture keeps the size written in the SVG.
function(_vantaro_rasterise svg png)
  get_filename_component(dir "${png}" DIRECTORY)
  add_custom_command(OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${VANTARO_RSVG_CONVERT}" --format=png --output "${png}" "${svg}"
    DEPENDS "${svg}"
    COMMENT "Sprite ${png}"
    VERBATIM)
  _vantaro_content_output("${png}")
endfunction()

# Zips `files` (plain names inside `dir`) into `out`. Extra arguments after DEPENDS are
# targets or files the package waits for. STORED packages keep their entries uncompressed
# (written by vantaro-pack), so the game reads them without inflating.
function(_vantaro_pack out dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STORED" "" "FILES;DEPENDS")
  set(names "")
  set(paths "")
  foreach(file IN LISTS arg_FILES)
    get_filename_component(name "${file}" NAME)
    list(APPEND names "${name}")
    list(APPEND paths "${dir}/${name}")
  endforeach()
  list(SORT names)
  get_filename_component(out_dir "${out}" DIRECTORY)
  if(arg_STORED)
    add_custom_command(OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND vantaro-pack "${out}" "${dir}" ${names}
      DEPENDS ${paths} ${arg_DEPENDS} vantaro-pack
      COMMENT "Package ${out}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT "${out}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND "${CMAKE_COMMAND}" -E rm -f "${out}"
      COMMAND "${CMAKE_COMMAND}" -E tar cf "${out}" --format=zip "--mtime=${_vantaro_zip_mtime}" ${names}
      WORKING_DIRECTORY "${dir}"
      DEPENDS ${paths} ${arg_DEPENDS}
      COMMENT "Package ${out}"
      VERBATIM)
  endif()
  _vantaro_content_output("${out}")
endfunction()

# A target that writes clips into the sounds staging folder names them here (file names or
# paths inside VANTARO_SOUNDS_STAGING_DIR). The sounds package then waits for the target,
# packs its clips, and makes no silent stand-in for the clips it provides.
function(vantaro_add_sound_generator target)
  foreach(out IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${out}")
      set(out "${VANTARO_SOUNDS_STAGING_DIR}/${out}")
    endif()
    get_filename_component(dir "${out}" DIRECTORY)
    if(NOT dir STREQUAL VANTARO_SOUNDS_STAGING_DIR OR NOT out MATCHES "\\.wav$")
      message(FATAL_ERROR "vantaro_add_sound_generator(${target}): ${out} is not a .wav in ${VANTARO_SOUNDS_STAGING_DIR}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VANTARO_SOUND_OUTPUTS "${out}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VANTARO_SOUND_GENERATORS "${target}")
endfunction()

# ---- resource tree ------------------------------------------------------------------------

file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE "${VANTARO_CONTENT_DIR}/resources"
  "${VANTARO_CONTENT_DIR}/resources/*")
foreach(rel IN LISTS _files)
  _vantaro_copy("${VANTARO_CONTENT_DIR}/resources/${rel}" "${VANTARO_RESOURCES_DIR}/${rel}")
endforeach()

# Sub-scenes keep their folder: content/scenes/Game/Menu.json -> Resources/Scenes/Game/Menu.json.
file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE "${VANTARO_CONTENT_DIR}/scenes"
  "${VANTARO_CONTENT_DIR}/scenes/*.json")
foreach(rel IN LISTS _files)
  _vantaro_copy("${VANTARO_CONTENT_DIR}/scenes/${rel}" "${VANTARO_RESOURCES_DIR}/Scenes/${rel}")
endforeach()

file(GLOB _files CONFIGURE_DEPENDS "${VANTARO_CONTENT_DIR}/settings.json")
foreach(src IN LISTS _files)
  _vantaro_copy("${src}" "${CMAKE_BINARY_DIR}/settings.json")
endforeach()

file(GLOB _files CONFIGURE_DEPENDS "${VANTARO_CONTENT_DIR}/localisation/Dictionary*.json")
foreach(src IN LISTS _files)
  get_filename_component(name "${src}" NAME)
  if(name MATCHES "^Dictionary[A-Z][A-Z]\\.json$")
    _vantaro_copy("${src}" "${VANTARO_RESOURCES_DIR}/Localisation/${name}")
  endif()
endforeach()

file(GLOB_RECURSE _files CONFIGURE_DEPENDS RELATIVE "${VANTARO_CONTENT_DIR}/sprites"
  "${VANTARO_CONTENT_DIR}/sprites/*.svg")
foreach(rel IN LISTS _files)
  string(REGEX REPLACE "\\.svg$" ".png" png "${rel}")
  _vantaro_rasterise("${VANTARO_CONTENT_DIR}/sprites/${rel}" "${VANTARO_RESOURCES_DIR}/Sprites/${png}")
endforeach()

file(GLOB _files CONFIGURE_DEPENDS "${VANTARO_CONTENT_DIR}/flags/*.svg")
foreach(svg IN LISTS _files)
  get_filename_component(code "${svg}" NAME_WE)
  if(code MATCHES "^[A-Z][A-Z]$")
    _vantaro_rasterise("${svg}" "${VANTARO_RESOURCES_DIR}/FlagIcons/${code}.png")
  endif()
endforeach()

# Fonts come from packages, not from content/; a missing one is reported once at configure time.
foreach(font Lato-Regular Lato-Bold)
  if(EXISTS "${VANTARO_LATO_DIR}/${font}.ttf")
    _vantaro_copy("${VANTARO_LATO_DIR}/${font}.ttf" "${VANTARO_RESOURCES_DIR}/Fonts/${font}.ttf")
  else()
    message(WARNING "Font ${font}.ttf not found in ${VANTARO_LATO_DIR}")
  endif()
endforeach()
foreach(weight 500Medium:Medium 600SemiBold:SemiBold 700Bold:Bold)
  string(REPLACE ":" ";" weight "${weight}")
  list(GET weight 0 npm_name)
  list(GET weight 1 style)
  set(src "${VANTARO_MONTSERRAT_DIR}/${npm_name}/Montserrat_${npm_name}.ttf")
  if(EXISTS "${src}")
    _vantaro_copy("${src}" "${VANTARO_RESOURCES_DIR}/Fonts/Montserrat-${style}.ttf")
  else()
    message(WARNING "Font Montserrat ${style} not found in ${VANTARO_MONTSERRAT_DIR} (run scripts/setup)")
  endif()
endforeach()

# The last fallback for glyphs the game's fonts lack (Debian's fonts-dejavu-core).
set(VANTARO_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder of the DejaVu fonts")
foreach(font DejaVuSans DejaVuSans-Bold)
  if(EXISTS "${VANTARO_DEJAVU_DIR}/${font}.ttf")
    _vantaro_copy("${VANTARO_DEJAVU_DIR}/${font}.ttf" "${VANTARO_RESOURCES_DIR}/Fonts/${font}.ttf")
  else()
    message(WARNING "Font ${font}.ttf not found in ${VANTARO_DEJAVU_DIR}")
  endif()
endforeach()

# The edition resource "lang": the bare code, no line break, since it is stored as read.
file(CONFIGURE OUTPUT "${VANTARO_GEN_DIR}/lang.txt" CONTENT "${VANTARO_EDITION}")
_vantaro_copy("${VANTARO_GEN_DIR}/lang.txt" "${VANTARO_RESOURCES_DIR}/lang.txt")

# ---- question packages ------------------------------------------------------------------

file(GLOB _files CONFIGURE_DEPENDS "${VANTARO_CONTENT_DIR}/questions/database*.json")
set(_databases "")
foreach(src IN LISTS _files)
  get_filename_component(name "${src}" NAME)
  if(name MATCHES "^database([A-Z][A-Z])\\.json$")
    string(TOLOWER "${CMAKE_MATCH_1}" code)
    _vantaro_pack("${VANTARO_BUNDLES_DIR}/data${code}" "${VANTARO_CONTENT_DIR}/questions" STORED FILES "${name}")
    list(APPEND _databases "${name}")
  endif()
endforeach()
if(_databases)
  _vantaro_pack("${VANTARO_STREAMING_DIR}/questions" "${VANTARO_CONTENT_DIR}/questions" STORED FILES ${_databases})
endif()

add_custom_target(vantaro_content ALL)

# ---- sounds package ---------------------------------------------------------------------
# Packed once the whole project is read, so generators registered anywhere are included.
# Clips no generator provides get a tenth of a second of silence, so the game runs without them
# (undithered: true silence, and the same bytes on every build).
function(_vantaro_pack_sounds)
  get_property(outputs GLOBAL PROPERTY VANTARO_SOUND_OUTPUTS)
  get_property(generators GLOBAL PROPERTY VANTARO_SOUND_GENERATORS)
  set(clips ${outputs})
  foreach(clip IN LISTS VANTARO_SOUND_CLIPS)
    set(wav "${VANTARO_SOUNDS_STAGING_DIR}/${clip}.wav")
    if(NOT wav IN_LIST outputs)
      add_custom_command(OUTPUT "${wav}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${VANTARO_SOUNDS_STAGING_DIR}"
        COMMAND "${VANTARO_SOX}" -D -n -r 22050 -c 1 -b 16 "${wav}" trim 0 0.1
        COMMENT "Silent stand-in for sound ${clip}"
        VERBATIM)
      list(APPEND clips "${wav}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES clips)
  _vantaro_pack("${VANTARO_BUNDLES_DIR}/sounds" "${VANTARO_SOUNDS_STAGING_DIR}" FILES ${clips} DEPENDS ${generators})

  get_property(content GLOBAL PROPERTY VANTARO_CONTENT_OUTPUTS)
  add_custom_target(vantaro_content_files DEPENDS ${content})
  add_dependencies(vantaro_content vantaro_content_files)
endfunction()
cmake_language(DEFER CALL _vantaro_pack_sounds)
