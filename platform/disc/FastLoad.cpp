// The fast loader's refusal rules, the idle host link and the no-image load path.
#include "platform/disc/FastLoad.h"

#include <vector>

#include "host/dvd/DVD.h"
#include "host/hio/HIO.h"
#include "host/os/OS.h"
#include "platform/disc/FastLoadImage.h"

// While this is false, Dump and SetSaveState return at once and Load stops after looking for the
// link.
bool FastLoad::bDoDump = false;
int FastLoad::dumpFile = -1;
uint32_t FastLoad::dumpOffset = 0;
char* FastLoad::saveStateBuffer = nullptr;
int FastLoad::saveStateSize = 0;

namespace {

FastLoad::Hook gSoundPrepDump = nullptr;
FastLoad::Hook gVideoPrepDump = nullptr;
bool gLinkOpen = false;
int32_t gFoundChan = -1;

// The callback receives only a channel, so the result travels back to OpenLink through gFoundChan.
bool FoundDevice(int32_t chan) {
    gFoundChan = chan;
    return false; // the first one will do
}

// Finds the development host; false (with the report) when there is none.
bool OpenLink() {
    // Cleared before each search, or a channel found by an earlier call would pass for a present
    // device.
    gFoundChan = -1;
    host::hio::EnumDevices(FoundDevice);
    int32_t found = gFoundChan;
    if (found < 0) {
        host::os::Report("USB device not initialized correctly\n");
        return false;
    }
    host::os::Report("USBAdapter EXI.%d\n", int(found));
    // A missing device only makes the function return false, but one that is found and cannot be
    // initialised stops the program.
    if (!host::hio::Init(found, nullptr)) host::os::Panic(__FILE__, __LINE__, "HIOInit.NG\n");
    gLinkOpen = true;
    return true;
}

// A short read counts as a failure: a result other than exactly size bytes returns false.
bool ReadFromDisc(void* context, uint32_t offset, uint8_t* buffer, uint32_t size) {
    auto* info = static_cast<host::dvd::FileInfo*>(context);
    // Reads are whole 32-byte units; image pieces always are.
    return host::dvd::ReadPrio(info, buffer, int32_t(size), int32_t(offset), 2) == int32_t(size);
}

void PrepareForDump() {
    if (gSoundPrepDump) gSoundPrepDump();
    if (gVideoPrepDump) gVideoPrepDump();
}

} // namespace

void FastLoad::SetPrepDumpHooks(Hook sound, Hook video) {
    gSoundPrepDump = sound;
    gVideoPrepDump = video;
}

// Keeps the pointer, not a copy, so the buffer must stay valid for as long as the state is
// recorded. A size of 32768 is accepted, 32769 stops the program.
void FastLoad::SetSaveState(char* buffer, int size) {
    if (!bDoDump) return;
    if (size > kMaxSaveState) host::os::Panic(__FILE__, __LINE__, "state too big");
    saveStateBuffer = buffer;
    saveStateSize = size;
}

void FastLoad::Dump(char* name) {
    if (!bDoDump) return;
    // Forgotten before the refusals below, so a dump that is refused also drops the recorded
    // state.
    saveStateBuffer = nullptr;
    saveStateSize = 0;
    char imageName[fastload::kNameBytes];
    if (!fastload::ImageName(name, imageName)) {
        host::os::Report("name too long - not dumping file %s\n", name ? name : "(null)");
        return;
    }
    host::dvd::FileInfo info;
    if (!host::dvd::Open(imageName, &info)) {
        host::os::Report("can't find - not dumping file %s\n", imageName);
        return;
    }
    uint32_t length = info.length;
    host::dvd::Close(&info);
    // Only a file that exists on the disc with length 0 gets past this point; one that already has
    // content is left alone.
    if (length != 0) {
        host::os::Report("size %d != 0 - not dumping file %s\n", int(length), imageName);
        return;
    }
    // The image goes to the development host; with none on the link nothing can be written, so
    // the devices are not taken through their dump hooks either.
    if (!OpenLink()) {
        host::os::Report(" - not dumping file %s\n", imageName);
        return;
    }
    host::os::Report("memory images are not written on this platform - not dumping file %s\n", imageName);
}

void FastLoad::Load(char* name) {
    host::os::Report("FastLoad::Load()\n");
    OpenLink();
    if (!bDoDump) return;
    char imageName[fastload::kNameBytes];
    host::dvd::FileInfo info;
    // ImageName fills imageName only when it succeeds, so the order of the two tests keeps Open
    // from reading an unset buffer.
    if (!fastload::ImageName(name, imageName) || !host::dvd::Open(imageName, &info)) {
        PrepareForDump();
        return;
    }
    fastload::Record record;
    std::string error;
    uint8_t header[fastload::kRecordBytes];
    bool haveHeader =
        info.length >= fastload::kRecordBytes &&
        host::dvd::ReadPrio(&info, header, fastload::kRecordBytes, 0, 2) == int32_t(fastload::kRecordBytes);
    if (haveHeader && !fastload::DecodeRecord(header, sizeof header, record, error)) {
        host::os::Report("FastLoad: %s: %s\n", imageName, error.c_str());
        haveHeader = false;
    }
    // A decoded record whose workBufferSize is 0 is treated like a missing image. The order
    // matters, as record holds file data only when haveHeader is true.
    if (!haveHeader || record.workBufferSize == 0) {
        host::dvd::Close(&info);
        PrepareForDump();
        return;
    }
    host::os::Report("StartLoad\n");
    fastload::ImageSource source{&info, info.length, ReadFromDisc};
    std::vector<uint8_t> stream;
    // Three restarts allow four passes in all, and 256u << 20 caps the unpacked stream at
    // 268435456 bytes.
    fastload::ReadResult result = fastload::ReadImage(source, stream, kMaxLoadRestarts, 256u << 20);
    // source.context points at info, so the file can be closed only after ReadImage has returned.
    host::dvd::Close(&info);
    if (!result.ok)
        host::os::Report("FastLoad: %s: %s; loading the mission normally\n", imageName, result.error.c_str());
    else
        host::os::Report(
            "FastLoad: %s holds a memory image of %zu bytes; memory images cannot be restored on "
            "this platform, loading the mission normally\n",
            imageName, stream.size());
}

int FastLoad::USB_Write(int, void*, int) {
    return gLinkOpen ? 0 : -1;
}

void FastLoad::USB_Close(int) {}

// gFoundChan needs no reset here, as OpenLink sets it to -1 before each search.
void FastLoad::ResetForTests() {
    bDoDump = false;
    dumpFile = -1;
    dumpOffset = 0;
    saveStateBuffer = nullptr;
    saveStateSize = 0;
    gSoundPrepDump = gVideoPrepDump = nullptr;
    gLinkOpen = false;
}
