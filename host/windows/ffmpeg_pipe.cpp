// The encoder on Windows: ffmpeg.exe, found beside the program or on the
// PATH, started with CreateProcessW in a process group of its own (Ctrl+C
// at the console reaches this program, which finishes the encoder by
// closing its inputs) and in a job (stopping it stops what it started). A
// Windows child has no descriptors but its standard streams, so the frames
// and the sound go through two named pipes it opens by name, written with
// overlapped writes: never blocking, whichever input the encoder is ready
// to read.
#include <windows.h>
// (after windows.h)
#include <algorithm>
#include <cstring>
#include <system_error>

#include "host/executable_folder.h"
#include "host/ffmpeg_pipe.h"
#include "host/host_failure.h"
#include "host/interrupt_signals.h"

namespace tar::host {

namespace {

namespace fs = std::filesystem;

// One named pipe's server end and what waits to go through it.
struct Stream {
  enum class State { Connecting, Idle, Writing, Closed };
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;  // signalled when the operation in flight is done
  OVERLAPPED overlapped{};
  State state = State::Closed;
  std::deque<std::vector<std::uint8_t>> queue;  // the front's bytes are in flight when Writing
  std::size_t sent = 0;                         // bytes of queue.front() written
  std::size_t queued = 0;                       // bytes of queue not yet written
  std::size_t inFlight = 0;                     // bytes of the write in flight
  bool checked = false;                         // the reader known to be the encoder's

  bool open() const { return state != State::Closed; }
  bool busy() const { return state == State::Connecting || state == State::Writing; }
};

// The largest single write: the pipe takes what it holds, and the rest of a
// frame goes in later writes.
constexpr std::size_t kWriteChunkBytes = 1u << 20;
constexpr DWORD kPipeBufferBytes = 1u << 20;

std::string systemWords(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// Ends what is in flight and closes the pipe: the encoder reads what the
// pipe holds, then its input ends.
void closeStream(Stream& s) {
  if (s.busy()) {
    CancelIoEx(s.pipe, &s.overlapped);
    DWORD n = 0;
    GetOverlappedResult(s.pipe, &s.overlapped, &n, TRUE);
  }
  if (s.pipe != INVALID_HANDLE_VALUE) CloseHandle(s.pipe);
  if (s.event) CloseHandle(s.event);
  s.pipe = INVALID_HANDLE_VALUE;
  s.event = nullptr;
  s.state = Stream::State::Closed;
  s.queue.clear();
  s.sent = s.queued = s.inFlight = 0;
}

// A new named pipe of a name no other has, its connection awaited. False
// (GetLastError() says why) when none can be made.
bool makeStream(Stream& s, std::wstring& name, const wchar_t* what) {
  LARGE_INTEGER counter{};
  for (int attempt = 0; attempt < 16; ++attempt) {
    QueryPerformanceCounter(&counter);
    name = L"\\\\.\\pipe\\tarmelin-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.QuadPart ^ reinterpret_cast<std::uintptr_t>(&s)) + L"-" + what;
    s.pipe = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBufferBytes, 0, 0,
        nullptr);
    if (s.pipe != INVALID_HANDLE_VALUE) break;
    if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_PIPE_BUSY) return false;
  }
  if (s.pipe == INVALID_HANDLE_VALUE) return false;
  s.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!s.event) return false;
  s.overlapped = OVERLAPPED{};
  s.overlapped.hEvent = s.event;
  if (ConnectNamedPipe(s.pipe, &s.overlapped)) {
    s.state = Stream::State::Idle;
    return true;
  }
  switch (GetLastError()) {
    case ERROR_IO_PENDING:
      s.state = Stream::State::Connecting;
      return true;
    case ERROR_PIPE_CONNECTED:
      s.state = Stream::State::Idle;
      return true;
    default:
      return false;
  }
}

// Whether the process at the other end of `s` is the encoder or one it
// started (in `job`): the pipe's name is no secret, and another program
// must not take the stream. Where the system cannot say who it is, it is
// taken to be the encoder's.
bool encodersOwn(const Stream& s, HANDLE job) {
  ULONG pid = 0;
  if (!job || !GetNamedPipeClientProcessId(s.pipe, &pid) || pid == 0) return true;
  HANDLE client = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!client) client = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!client) return false;  // not even this user's
  BOOL inJob = TRUE;
  if (!IsProcessInJob(client, job, &inJob)) inJob = TRUE;
  CloseHandle(client);
  return inJob != FALSE;
}

// Appends `bytes` to what the stream has queued, never into the buffer of
// a write in flight.
void enqueue(Stream& s, const std::uint8_t* bytes, std::size_t size,
             std::vector<std::uint8_t>&& spare) {
  if (size == 0) return;
  const bool frontInFlight = s.state == Stream::State::Writing && s.queue.size() == 1;
  if (!s.queue.empty() && !frontInFlight) {
    s.queue.back().insert(s.queue.back().end(), bytes, bytes + size);
  } else {
    spare.assign(bytes, bytes + size);
    s.queue.push_back(std::move(spare));
  }
  s.queued += size;
}

// One argument of a command line as the C runtime splits it again:
// quoted where it holds a space, a tab or a quote (or is empty),
// backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The encoder's executable: a name with a folder as it is (.exe added when
// it has no extension); a bare name beside this program, else in the first
// folder of the PATH that holds it. Not in the current folder, as POSIX
// systems do not look there either.
std::optional<fs::path> findProgram(const std::string& program) {
  fs::path name(program);
  if (!name.has_extension()) name += ".exe";
  if (program.find_first_of("/\\:") != std::string::npos) {
    return isFile(name) ? std::optional<fs::path>(name) : std::nullopt;
  }
  if (const fs::path beside = executableFolder("") / name; isFile(beside)) {
    return beside;
  }
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find(L';', at);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(at, end - at);
    folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
    if (!folder.empty() && isFile(fs::path(folder) / name)) return fs::path(folder) / name;
    at = end + 1;
  }
  return std::nullopt;
}

// An inheritable copy of `handle` for the child (null when there is none).
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A disk with less free than this is full for a recording.
constexpr std::uint64_t kFullBelowBytes = 1u << 20;

}  // namespace

struct FfmpegPipe::SystemState {
  Stream video, audio;
  HANDLE process = nullptr;  // until stopped or ended and closed
  HANDLE job = nullptr;      // the child and all it starts; ends them when closed
  bool ended = false;        // the child has ended (exitCode holds how)
  DWORD exitCode = 0;

  ~SystemState() {
    closeStream(video);
    closeStream(audio);
    if (process) CloseHandle(process);
    if (job) CloseHandle(job);
  }
};

std::unique_ptr<FfmpegPipe> FfmpegPipe::start(const EncoderSettings& settings) {
  const auto container = containerFor(settings.output);
  if (!container) {
    throw HostFailure(settings.output.string() +
                      ": unknown recording format (use .mp4, .webm or .mkv)");
  }
  const std::optional<fs::path> program = findProgram(settings.program);
  if (!program) {
    throw HostFailure("recording needs ffmpeg, and \"" + settings.program +
                      "\" was found neither beside the program nor on the PATH (put "
                      "ffmpeg.exe in either)");
  }
  std::unique_ptr<FfmpegPipe> p(new FfmpegPipe);
  p->system_ = std::make_unique<SystemState>();
  SystemState& sys = *p->system_;
  std::wstring videoName, audioName;
  if (!makeStream(sys.video, videoName, L"video") || !makeStream(sys.audio, audioName, L"audio")) {
    throw HostFailure("cannot make pipes for ffmpeg: " + systemWords(GetLastError()));
  }
  const EncoderInputs inputs{fs::path(videoName).string(), fs::path(audioName).string()};
  std::wstring commandLine;
  const auto arguments = ffmpegArguments(settings, *container, inputs);
  for (const auto& a : arguments) {
    if (!commandLine.empty()) commandLine.push_back(L' ');
    commandLine += quoted(fs::path(a).wstring());
  }

  // The child's standard streams: input from NUL, output and errors this
  // program's own; only these three are handed down.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  HANDLE err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  std::vector<HANDLE> handed;
  for (HANDLE h : {in, out, err}) {
    if (h && h != INVALID_HANDLE_VALUE) handed.push_back(h);
  }
  SIZE_T listBytes = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
  std::vector<std::uint8_t> listMemory(listBytes);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
  const bool listed =
      !handed.empty() && InitializeProcThreadAttributeList(list, 1, 0, &listBytes) &&
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed.data(),
                                handed.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in == INVALID_HANDLE_VALUE ? nullptr : in;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  if (listed) startup.lpAttributeList = list;
  PROCESS_INFORMATION child{};
  const DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                      (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL made = CreateProcessW(program->wstring().c_str(), commandLine.data(), nullptr, nullptr,
                                   TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &child);
  const DWORD error = GetLastError();
  if (listed) DeleteProcThreadAttributeList(list);
  for (HANDLE h : handed) CloseHandle(h);
  if (!made) {
    throw HostFailure("cannot start " + program->string() + ": " + systemWords(error));
  }
  // In a job that ends everything in it when closed: what a wrapper
  // started holds the pipes too. Without one (a job that forbids it),
  // the child alone is stopped.
  sys.job = CreateJobObjectW(nullptr, nullptr);
  if (sys.job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(sys.job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof(limits)) ||
        !AssignProcessToJobObject(sys.job, child.hProcess)) {
      CloseHandle(sys.job);
      sys.job = nullptr;
    }
  }
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  sys.process = child.hProcess;
  p->settings_ = settings;
  p->arguments_ = arguments;
  p->lastTicks_ = p->cpuTicks();
  return p;
}

FfmpegPipe::~FfmpegPipe() {
  // The pipes close before the child is stopped.
  closePipes();
  if (system_->process) stopChild();
}

long FfmpegPipe::cpuTicks() const {
  // In milliseconds: only whether it changed matters.
  if (system_->job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION used{};
    if (QueryInformationJobObject(system_->job, JobObjectBasicAccountingInformation, &used,
                                  sizeof(used), nullptr)) {
      return static_cast<long>((used.TotalUserTime.QuadPart + used.TotalKernelTime.QuadPart) /
                               10'000);
    }
  }
  FILETIME created, exited, kernel, user;
  if (!system_->process || !GetProcessTimes(system_->process, &created, &exited, &kernel, &user)) {
    return -1;
  }
  const auto ticks = [](FILETIME t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10'000;
  };
  return static_cast<long>(ticks(kernel) + ticks(user));
}

bool FfmpegPipe::reaped() {
  SystemState& sys = *system_;
  if (!sys.process) return true;
  if (WaitForSingleObject(sys.process, 0) != WAIT_OBJECT_0) return false;
  sys.ended = GetExitCodeProcess(sys.process, &sys.exitCode) != 0;
  CloseHandle(sys.process);
  sys.process = nullptr;
  return true;
}

void FfmpegPipe::stopChild() {
  SystemState& sys = *system_;
  // The whole job: what a wrapper started holds the pipes too.
  if (sys.job) TerminateJobObject(sys.job, 1);
  if (sys.process) {
    TerminateProcess(sys.process, 1);
    WaitForSingleObject(sys.process, 5000);
    CloseHandle(sys.process);
    sys.process = nullptr;
    sys.ended = false;  // stopped here: its status says nothing
  }
}

std::string FfmpegPipe::howItEnded() const {
  if (!system_->ended) return "";
  return system_->exitCode == 0 ? "ffmpeg ended before the recording was complete"
                                : "ffmpeg failed with status " + std::to_string(system_->exitCode);
}

bool FfmpegPipe::pipesOpen() const { return system_->video.open() && system_->audio.open(); }

void FfmpegPipe::closePipes() {
  closeStream(system_->video);
  closeStream(system_->audio);
}

bool FfmpegPipe::waitForChild(int ms) {
  if (system_->process) WaitForSingleObject(system_->process, static_cast<DWORD>(ms));
  return reaped();
}

bool FfmpegPipe::endedWell() { return system_->ended && system_->exitCode == 0; }

bool FfmpegPipe::diskFull() const {
  const fs::path folder = fs::absolute(settings_.output).lexically_normal().parent_path();
  ULARGE_INTEGER available{};
  return GetDiskFreeSpaceExW(folder.wstring().c_str(), &available, nullptr, nullptr) &&
         available.QuadPart < kFullBelowBytes;
}

// Each stream has at most one operation in flight: its connection, then
// one write at a time of what is queued. A wait wakes when one of them is
// done, or every kPollMs to see whether the child lives, works, or a
// signal came. Up to kQueuedFrames frames wait here so that the sound can
// run ahead of the pictures.
FfmpegPipe::Pumped FfmpegPipe::pump(std::size_t maxVideoBytes, bool drain) {
  SystemState& sys = *system_;
  bool waiting = false;
  while (true) {
    // What is done: a connection made, bytes taken, or the reader gone.
    for (Stream* s : {&sys.video, &sys.audio}) {
      if (!s->busy()) continue;
      DWORD n = 0;
      if (!GetOverlappedResult(s->pipe, &s->overlapped, &n, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE) continue;
        if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
            error == ERROR_PIPE_NOT_CONNECTED) {
          return fail(""), Pumped::Failed;
        }
        return fail("cannot write to ffmpeg (" + systemWords(error) + ")"), Pumped::Failed;
      }
      if (s->state == Stream::State::Writing) {
        s->sent += n;
        s->queued -= n;
        if (n > 0) progressNs_ = nowNs();
        if (s->sent == s->queue.front().size()) {
          if (s == &sys.video) spare_ = std::move(s->queue.front());
          s->queue.pop_front();
          s->sent = 0;
        }
      } else {
        progressNs_ = nowNs();
      }
      s->state = Stream::State::Idle;
    }
    const bool videoDue = sys.video.queued > maxVideoBytes;
    if (!videoDue && sys.audio.queued == 0) return Pumped::Done;
    if (!sys.video.open() || !sys.audio.open()) return Pumped::Failed;
    // The next write of each stream that is free.
    for (Stream* s : {&sys.video, &sys.audio}) {
      if (s->state != Stream::State::Idle || s->queued == 0) continue;
      if (!s->checked && !encodersOwn(*s, sys.job)) {
        return fail("a program other than ffmpeg opened its pipe"), Pumped::Failed;
      }
      s->checked = true;
      const std::vector<std::uint8_t>& front = s->queue.front();
      s->inFlight = std::min(front.size() - s->sent, kWriteChunkBytes);
      ResetEvent(s->event);
      if (!WriteFile(s->pipe, front.data() + s->sent, static_cast<DWORD>(s->inFlight), nullptr,
                     &s->overlapped) &&
          GetLastError() != ERROR_IO_PENDING) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return fail(""), Pumped::Failed;
        return fail("cannot write to ffmpeg (" + systemWords(error) + ")"), Pumped::Failed;
      }
      s->state = Stream::State::Writing;
    }
    // Only waits while a frame is over the limit (or everything is to go);
    // otherwise the writes go on while the show does.
    const bool wait = videoDue || drain;
    if (!wait) return Pumped::Done;
    if (!waiting) {
      waiting = true;
      progressNs_ = nowNs();
      lastTicks_ = cpuTicks();
    }
    std::vector<HANDLE> events;
    for (Stream* s : {&sys.video, &sys.audio}) {
      if (s->busy()) events.push_back(s->event);
    }
    if (sys.process) events.push_back(sys.process);
    const DWORD woke = events.empty() ? (Sleep(kPollMs), WAIT_TIMEOUT)
                                      : WaitForMultipleObjects(static_cast<DWORD>(events.size()),
                                                               events.data(), FALSE, kPollMs);
    if (woke == WAIT_FAILED) {
      return fail("cannot wait for ffmpeg (" + systemWords(GetLastError()) + ")"), Pumped::Failed;
    }
    if (woke != WAIT_TIMEOUT && !(sys.process && woke == WAIT_OBJECT_0 + events.size() - 1)) {
      continue;
    }
    if (const auto ended = afterIdleWait(drain)) return *ended;
  }
}

bool FfmpegPipe::writeVideo(std::span<const std::uint8_t> frame) {
  if (!system_->video.open()) return false;
  frameBytes_ = frame.size();
  enqueue(system_->video, frame.data(), frame.size(), std::move(spare_));
  return pump(kQueuedFrames * frameBytes_) != Pumped::Failed;
}

bool FfmpegPipe::writeAudio(std::span<const std::int16_t> samples) {
  if (!system_->audio.open()) return false;
  // The pipe carries little-endian samples; this host is little-endian.
  static_assert(std::endian::native == std::endian::little);
  enqueue(system_->audio, reinterpret_cast<const std::uint8_t*>(samples.data()),
          samples.size_bytes(), {});
  return pump(kQueuedFrames * frameBytes_) != Pumped::Failed;
}

}  // namespace tar::host
