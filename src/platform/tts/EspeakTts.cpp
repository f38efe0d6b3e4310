/*
 * Moves a text from Speak to the audio channel in stages: jobs_, synthesis on the worker, ready_,
 * then toPlay_ and playing_ on the main thread. What crosses between the threads does so under
 * mutex_, and generation_ marks each job and piece so that raising it makes the older ones stale
 * at once. The worker neither logs nor delivers reports itself but leaves both for Pump.
 * Initialize has to come before Speak, and without calls to Pump nothing is heard or reported.
 */
#include "platform/tts/EspeakTts.h"

#include <utility>

#include "platform/engine/Audio.h"
#include "platform/engine/Debug.h"
#include "platform/engine/World.h"
#include "platform/tts/EspeakEngine.h"

EspeakTts::EspeakTts(std::function<std::string()> language) : language_(std::move(language)) {}

// Destroying a std::thread that is still joinable terminates the program, so the worker is joined
// first.
EspeakTts::~EspeakTts() { Shutdown(); }

void EspeakTts::Initialize(const std::string& object, const std::string& method) {
    if (worker_.joinable()) {
        // Started already: the new caller hears how that went.
        std::lock_guard lock(mutex_);
        reports_.push_back({object, method, rate_ > 0 ? "0" : "-1"});
        return;
    }
    {
        // Shutdown leaves quit_ set. Without this reset a restarted worker would end at its first
        // wait.
        std::lock_guard lock(mutex_);
        quit_ = false;
    }
    // language_ is asked on the caller's thread. std::thread keeps its own copies of the
    // arguments, so the reference Work takes stays valid.
    worker_ = std::thread(&EspeakTts::Work, this, language_ ? language_() : std::string(), object, method);
}

// Starts the library, posts one report, then takes jobs until quit_ is set. After a failed start
// the loop still runs, but it drops its jobs unspoken and unreported.
void EspeakTts::Work(const std::string& language, std::string object, std::string method) {
    EspeakEngine engine;
    std::string error;
    bool ok = engine.Open(error);
    {
        // The library's voices are read while it is on this thread; the log waits for Pump.
        std::lock_guard lock(mutex_);
        if (!ok) logs_.push_back("Speech: " + error);
        if (ok && !language.empty() && !engine.SetLanguage(language))
            logs_.push_back("Speech: espeak-ng has no voice for \"" + language + "\", speaking its default");
        voices_ = engine.Voices();
        rate_ = ok ? engine.sampleRate() : 0;
        reports_.push_back({std::move(object), std::move(method), ok ? "0" : "-1"});
    }
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The condition also covers a notify sent before the wait began. quit_ goes before any
            // jobs still queued.
            wake_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the lock that takes the job off the queue, so busy() finds no moment at
            // which the job is in neither place.
            working_ = true;
        }
        if (ok && job.generation == generation_.load()) {
            std::vector<std::string> sentences = SplitSentences(job.text);
            for (size_t i = 0; i < sentences.size() && job.generation == generation_.load(); ++i) {
                // Only the final piece carries `last`: three sentences give false, false, true,
                // and so one completion report.
                Piece piece{job.generation, job.id,  job.object, job.method,
                            job.volume,     job.pan, {},         i + 1 == sentences.size()};
                bool spoken = engine.Synthesize(sentences[i], [&](const int16_t* samples, int count) {
                    if (job.generation != generation_.load()) return false;  // cut meanwhile
                    piece.samples.insert(piece.samples.end(), samples, samples + count);
                    return true;
                });
                std::lock_guard lock(mutex_);
                if (!spoken) logs_.push_back("Speech: espeak-ng refused the text of " + job.id);
                // Check and push share the lock under which Cut raises the generation and clears
                // ready_, so a stale piece cannot slip in after the clearing. A refused sentence
                // is passed on too, since it may be the one marked last.
                if (job.generation == generation_.load()) ready_.push_back(std::move(piece));
            }
        }
        std::lock_guard lock(mutex_);
        working_ = false;
    }
}

std::vector<TtsVoice> EspeakTts::AvailableLanguages() {
    std::lock_guard lock(mutex_);
    return voices_;
}

void EspeakTts::Speak(const std::string& text, bool addToQueue, TtsStream, float volume, float pan,
                      const std::string& object, const std::string& method, const std::string& utteranceId) {
    // The limit counts bytes, so a two-byte UTF-8 letter counts twice. Both refusals come before
    // Cut and leave the current speech alone.
    if (text.size() > kMaxTextBytes) {
        Debug::LogError("Speech: " + utteranceId + " refused, its text has " + std::to_string(text.size()) +
                        " bytes, more than " + std::to_string(kMaxTextBytes));
        return;
    }
    if (!worker_.joinable()) {
        Debug::LogError("Speech: " + utteranceId + " refused, the service has not been started");
        return;
    }
    // Cut locks mutex_ itself and the mutex is not recursive, so this must precede the lock below.
    // The job then gets the raised generation.
    if (!addToQueue) Cut();
    std::lock_guard lock(mutex_);
    jobs_.push_back({generation_.load(), utteranceId, text, object, method, volume, pan});
    wake_.notify_one();
}

void EspeakTts::Cut() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        jobs_.clear();
        ready_.clear();
    }
    toPlay_.clear();
    // Emptied so that Pump does not take the stopped channel for a sentence heard to its end and
    // report it.
    playing_.reset();
    if (AudioSource* channel = Channel(); channel && channel->isPlaying()) channel->Stop();
}

void EspeakTts::Stop() { Cut(); }

void EspeakTts::Shutdown() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        ++generation_;  // a synthesis under way ends at its next chunk
        wake_.notify_one();
    }
    // Joined without the lock, because the worker needs mutex_ to see quit_ and finish.
    worker_.join();
    std::lock_guard lock(mutex_);
    jobs_.clear();
    ready_.clear();
    reports_.clear();
    toPlay_.clear();
    playing_.reset();
}

// For the main thread only: the lock does not cover toPlay_ and playing_.
bool EspeakTts::busy() {
    std::lock_guard lock(mutex_);
    return working_ || !jobs_.empty() || !ready_.empty() || !toPlay_.empty() || playing_;
}

// Looks the object up by name at each call and creates it when it is not found. Null while there
// is no current World.
AudioSource* EspeakTts::Channel() {
    if (!World::HasCurrent()) return nullptr;
    World& world = World::Current();
    GameObject* object = world.Find(kChannelObject);
    if (!object) {
        object = world.CreateObject(kChannelObject);
        object->AddComponent<AudioSource>();
        DontDestroyOnLoad(object);
        world.Activate(object);
    }
    return object->GetComponent<AudioSource>();
}

void EspeakTts::Pump() {
    std::vector<Report> reports;
    std::vector<std::string> logs;
    int rate = 0;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that delivery runs without the lock: a reported method may call Speak or
        // Stop, which lock mutex_ again.
        reports.swap(reports_);
        logs.swap(logs_);
        rate = rate_;
        while (!ready_.empty()) {
            if (ready_.front().generation == generation_.load()) toPlay_.push_back(std::move(ready_.front()));
            ready_.pop_front();
        }
    }
    for (auto& line : logs) Debug::LogError(line);
    for (auto& r : reports) DeliverTtsReport(r.object, r.method, r.argument);
    AudioSource* channel = nullptr;
    // One call can finish a sentence and start the next: the first turn completes the old piece,
    // the second plays the new one, the third sees it playing and returns.
    while (playing_ || !toPlay_.empty()) {
        if (!channel) channel = Channel();
        if (!channel) return;
        if (playing_) {
            if (channel->isPlaying()) return;
            // Heard to the end: an utterance is complete with its last sentence.
            Piece done = std::move(*playing_);
            // Emptied before the report, whose receiver may call Speak or Stop and so clear
            // playing_; `done` keeps the strings alive.
            playing_.reset();
            if (done.last) DeliverTtsReport(done.object, done.method, done.id);
            continue;
        }
        playing_ = std::move(toPlay_.front());
        toPlay_.pop_front();
        // A silent piece stays in playing_, so with the channel idle the next turn completes it
        // like a heard one.
        if (playing_->samples.empty() || rate <= 0) continue;  // nothing to hear
        auto clip = std::make_shared<AudioClip>();
        clip->name = playing_->id;
        clip->wav = SpeechWav(playing_->samples, rate, playing_->pan);
        clip->frequency = rate;
        clip->channels = 2;
        clip->length = float(playing_->samples.size()) / float(rate);
        channel->clip = clip;
        channel->loop = false;
        channel->volume = playing_->volume;
        channel->Play();
    }
}
