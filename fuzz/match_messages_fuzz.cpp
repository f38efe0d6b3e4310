// The match message reader on any bytes: a message it reads is built back to bytes it reads
// the same, of the length the type names; a refusal always says why.
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "online/MatchMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const MatchMessageRead read = MatchMessages::Read(bytes);
    if (size >= 2) {
        FUZZ_CHECK(read.typeByte == data[1]);
        FUZZ_CHECK(!MatchMessages::TypeLetter(data[1]).empty());
    }
    if (!read.ok()) {
        FUZZ_CHECK(!read.reason.empty());
        return 0;
    }
    FUZZ_CHECK(read.reason.empty());
    FUZZ_CHECK(int(size) == MatchMessages::LengthOf(data[1]));
    const std::vector<uint8_t> built = MatchMessages::Build(read.message);
    FUZZ_CHECK(built.size() == size);
    const MatchMessageRead again = MatchMessages::Read(built);
    FUZZ_CHECK(again.ok() && again.message == read.message);
    return 0;
}
