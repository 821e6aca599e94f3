#include "frameserver/environment/frame_allocation_mapped.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

using namespace avs25;

namespace {

// The mappings the SIGBUS handler knows, in slots it can read without a
// lock: a slot is free while `begin` is 0, and its name is written before
// `begin` is set.
struct MappingSlot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> shrank{false};
    std::atomic<bool> taken{false};
    char name[256]{};
};

constexpr int kMappingSlots = 64;
std::array<MappingSlot, kMappingSlots> g_slots;
std::atomic<std::uint64_t> g_faults{0};
std::uintptr_t g_page_bytes = 4096;
struct sigaction g_previous {};
std::once_flag g_installed;

void OnBusError(int signal_number, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappingSlot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire)) continue;
        // Zeros from here to the end of the mapping, all past the file's
        // new end: the read goes on, and what read them is refused once it
        // is done; one fault and one mapping for each shrink. (mmap is a
        // plain system call, safe here though POSIX does not list it.)
        const std::uintptr_t page = address / g_page_bytes * g_page_bytes;
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        const auto length =
            static_cast<std::size_t>((end - page + g_page_bytes - 1) / g_page_bytes * g_page_bytes);
        if (mmap(reinterpret_cast<void*>(page), length, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0) != MAP_FAILED) {
            slot.shrank.store(true, std::memory_order_release);
            g_faults.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
    }
    // Not a mapped file's: as the handler before would.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal_number, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler) {
        g_previous.sa_handler(signal_number);
        return;
    }
    // The fault comes again as the handler returns, and ends the process.
    signal(SIGBUS, SIG_DFL);
}

void InstallHandler() {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) g_page_bytes = static_cast<std::uintptr_t>(page);
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

int TakeSlot(const std::string& name) {
    for (int i = 0; i < kMappingSlots; ++i) {
        bool expected = false;
        if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
        // `shrank` is false in a free slot, and set only once `begin` is: the name is read after.
        std::strncpy(g_slots[i].name, name.c_str(), sizeof g_slots[i].name - 1);
        g_slots[i].name[sizeof g_slots[i].name - 1] = '\0';
        return i;
    }
    return -1;
}

// The buffer every frame of a mapping shares.
class MappedBuffer final : public VideoFrameBuffer {
public:
    using VideoFrameBuffer::VideoFrameBuffer;
};

}  // namespace

class MappedFile::View final : public VideoFrame {
public:
    View(std::shared_ptr<const MappedFile> file, std::uint64_t offset, std::size_t bytes,
         const PlaneLayout& y, const PlaneLayout& u, const PlaneLayout& v)
        : VideoFrame(file->buffer_, y, u, v), file_(std::move(file)), offset_(offset), bytes_(bytes) {}
    ~View() override { file_->Release(offset_, bytes_); }

private:
    std::shared_ptr<const MappedFile> file_;
    std::uint64_t offset_;
    std::size_t bytes_;
};

std::shared_ptr<MappedFile> MappedFile::Map(int fd, std::uint64_t size, const std::string& name) {
    if (size == 0 || size > std::numeric_limits<std::size_t>::max() / 2) return nullptr;
    std::call_once(g_installed, InstallHandler);
    const int slot = TakeSlot(name);
    if (slot < 0) return nullptr;
    void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        g_slots[slot].taken.store(false);
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    g_slots[slot].end.store(begin + static_cast<std::uintptr_t>(size), std::memory_order_release);
    g_slots[slot].begin.store(begin, std::memory_order_release);
    return std::shared_ptr<MappedFile>(new MappedFile(static_cast<std::uint8_t*>(data), size, slot));
}

MappedFile::MappedFile(std::uint8_t* data, std::uint64_t size, int slot)
    : data_(data),
      size_(size),
      slot_(slot),
      buffer_(new MappedBuffer(data, static_cast<std::size_t>(size))) {}

MappedFile::~MappedFile() {
    MappingSlot& slot = g_slots[slot_];
    slot.begin.store(0, std::memory_order_release);
    munmap(data_, static_cast<std::size_t>(size_));
    slot.shrank.store(false, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
}

bool MappedFile::Shrank() const { return g_slots[slot_].shrank.load(std::memory_order_acquire); }

PVideoFrame MappedFile::Frame(std::uint64_t offset, std::size_t bytes, const PlaneLayout (&planes)[3]) {
    PlaneLayout layouts[3] = {planes[0], planes[1], planes[2]};
    for (PlaneLayout& layout : layouts) layout.offset += static_cast<std::size_t>(offset);
    return PVideoFrame(new View(shared_from_this(), offset, bytes, layouts[0], layouts[1], layouts[2]));
}

void MappedFile::Release(std::uint64_t offset, std::size_t bytes) const {
    // The pages it shares with the frames beside it too: a frame in use
    // there only maps its page again from the page cache.
    const auto start = reinterpret_cast<std::uintptr_t>(data_) + static_cast<std::uintptr_t>(offset);
    const std::uintptr_t first = start / g_page_bytes * g_page_bytes;
    const std::uintptr_t end = (start + bytes + g_page_bytes - 1) / g_page_bytes * g_page_bytes;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

std::uint64_t MappedFileFaults() { return g_faults.load(std::memory_order_acquire); }

void ThrowIfMappedFilesShrank(std::uint64_t faults) {
    if (MappedFileFaults() == faults) return;
    std::string names;
    for (const MappingSlot& slot : g_slots) {
        if (!slot.shrank.load(std::memory_order_acquire)) continue;
        names += (names.empty() ? "'" : ", '") + std::string(slot.name) + "'";
    }
    if (names.empty()) names = "a file";
    throw std::runtime_error(names +
                             " has shrunk since it was opened: its frames past the new end were read as "
                             "zeros, so nothing measured from them is kept");
}
