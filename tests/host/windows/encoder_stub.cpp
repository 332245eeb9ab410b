// A stand-in for ffmpeg.exe in the Windows tests (Debian has no Windows
// build of it): started with ffmpeg's arguments, it opens the two inputs
// given with -i and does what TARMELIN_STUB says:
//   copy (or unset)  reads both to their end, the frames' bytes into the
//                    output file (the argument after "file:") as they come,
//                    the sound's into $TARMELIN_STUB_AUDIO (else audio.raw);
//                    its arguments, one a line, to $TARMELIN_STUB_ARGUMENTS
//                    when set
//   stall            starts a copy of itself that sleeps (its process id
//                    in the file "pid"), and sleeps, reading nothing
//   idle             reads both to their end, then sleeps (its own process
//                    id in "pid")
//   exit             ends at once with status 1
//   names            writes the two inputs' names, one a line, to the file
//                    "names", and sleeps, reading nothing
//   sleep            sleeps
#include <windows.h>
// (after windows.h)
#include <cwchar>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Copies the named pipe `name` to its end into the file `into` as it comes
// (the idle mode keeps nothing: `into` empty); false when either cannot be opened.
bool copyAll(const std::wstring& name, const std::wstring& into) {
  const HANDLE in = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::ofstream out;
  if (!into.empty()) out.open(into.c_str(), std::ios::binary | std::ios::trunc);
  char buffer[1 << 16];
  DWORD n = 0;
  while (ReadFile(in, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
    if (out.is_open()) out.write(buffer, n).flush();
  }
  CloseHandle(in);
  return into.empty() || out.good();
}

void writePid(DWORD pid) { std::ofstream("pid") << pid << "\n"; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = variable(L"TARMELIN_STUB");
  if (mode == L"exit") return 1;
  if (mode == L"sleep") {
    Sleep(INFINITE);
    return 0;
  }
  if (mode == L"stall") {
    SetEnvironmentVariableW(L"TARMELIN_STUB", L"sleep");
    std::wstring commandLine = L"stub";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
      return 3;
    }
    writePid(child.dwProcessId);
    Sleep(INFINITE);
    return 0;
  }
  std::vector<std::wstring> inputs;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"-i") inputs.push_back(argv[i + 1]);
  }
  std::wstring output;
  for (int i = 1; i < argc; ++i) {
    if (wcsncmp(argv[i], L"file:", 5) == 0) output = argv[i] + 5;
  }
  if (inputs.size() != 2 || output.empty()) return 2;
  if (mode == L"names") {
    {
      std::wofstream names("names", std::ios::binary);
      names << inputs[0] << L"\n" << inputs[1] << L"\n";
    }
    Sleep(INFINITE);
  }
  if (const std::wstring list = variable(L"TARMELIN_STUB_ARGUMENTS"); !list.empty()) {
    std::wofstream out(list.c_str());
    for (int i = 0; i < argc; ++i) out << argv[i] << L"\n";
  }
  // Both at once, as ffmpeg reads them: the writer may wait for either.
  const bool keep = mode != L"idle";
  const std::wstring audioName = variable(L"TARMELIN_STUB_AUDIO");
  bool videoCopied = false;
  std::thread reader([&] { videoCopied = copyAll(inputs[0], keep ? output : L""); });
  const bool audioCopied = copyAll(inputs[1], !keep               ? L""
                                              : audioName.empty() ? L"audio.raw"
                                                                  : audioName);
  reader.join();
  if (!videoCopied || !audioCopied) return 4;
  if (!keep) {
    writePid(GetCurrentProcessId());
    Sleep(INFINITE);
  }
  return 0;
}
