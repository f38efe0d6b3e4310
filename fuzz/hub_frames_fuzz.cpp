// The hub's frame reader on any bytes, read as a stream of frames the way a connection reads
// them: a frame read is built back to the same bytes, a refusal says why, and a control or
// relay body reads without fault.
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "server/hub/Frame.h"

using services::hub::FrameKind;
using services::hub::FrameRead;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const FrameRead read = services::hub::ReadFrame(rest);
        if (read.status == FrameRead::Status::Refused) {
            FUZZ_CHECK(!read.reason.empty());
            return 0;
        }
        if (read.status == FrameRead::Status::NeedMore) {
            FUZZ_CHECK(read.consumed == 0);
            return 0;
        }
        FUZZ_CHECK(read.consumed == services::hub::kHeaderBytes + 1 + read.frame.body.size());
        FUZZ_CHECK(read.consumed <= rest.size());
        FUZZ_CHECK(read.frame.body.size() + 1 <= services::hub::kMaxFrameLength);
        const auto built = services::hub::BuildFrame(read.frame.kind, read.frame.body);
        FUZZ_CHECK(built.size() == read.consumed && std::equal(built.begin(), built.end(), rest.begin()));

        if (read.frame.kind == FrameKind::Relay) {
            const auto relay = services::hub::ReadRelayBody(read.frame.body);
            if (relay) {
                FUZZ_CHECK(services::hub::BuildRelayBody(relay->sender, relay->message) == read.frame.body);
            }
        } else if (read.frame.kind == FrameKind::Control || read.frame.kind == FrameKind::Answer ||
                   read.frame.kind == FrameKind::Event) {
            std::string reason;
            const auto object = services::hub::ReadJsonObject(read.frame.body, reason);
            FUZZ_CHECK(object ? object->is_object() && reason.empty() : !reason.empty());
            if (object) {
                // What the hub sends back of it is a frame it reads again.
                const auto again = services::hub::BuildJsonFrame(FrameKind::Answer, *object);
                FUZZ_CHECK(again.empty() || services::hub::ReadFrame(again).status == FrameRead::Status::Frame);
            }
        }
        rest = rest.subspan(read.consumed);
    }
    return 0;
}
