// Starts the quelm.exe beside this program on anonymous Windows pipes, passing on its own
// arguments, and relays standard input to it and its standard output back; its standard error is
// ours. Ends with the engine's exit status. Under wine the tests' Unix pipes reach this program, while
// the engine sees the real Windows pipes a front end gives it.
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

HANDLE childInput = nullptr;  // our end of the engine's standard input

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "pipe_driver: %s failed, error %lu\n", what, GetLastError());
    ExitProcess(125);
}

// Copies our standard input to the engine until either side ends, then closes the engine's input,
// which it reads as the end of input.
DWORD WINAPI RelayInput(void*)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buf[65536];
    DWORD got, put;
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
        for (DWORD done = 0; done < got; done += put)
            if (!WriteFile(childInput, buf + done, got - done, &put, nullptr))
                goto end;
    }
end:
    CloseHandle(childInput);
    return 0;
}

// The arguments after our own name, as quoted on our command line.
std::wstring OwnArguments()
{
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        for (p++; *p != L'\0' && *p != L'"'; p++) {}
        if (*p == L'"')
            p++;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t')
            p++;
    }
    while (*p == L' ' || *p == L'\t')
        p++;
    return p;
}

std::wstring EnginePath()
{
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n == MAX_PATH)
        Fail("GetModuleFileNameW");
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"quelm.exe";
}

}  // namespace

int main()
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE engineInput, engineOutput, output, engineError;
    if (!CreatePipe(&engineInput, &childInput, &inherit, 0) || !CreatePipe(&output, &engineOutput, &inherit, 0))
        Fail("CreatePipe");
    // Only the engine's ends are inherited, so its input ends when we close ours.
    SetHandleInformation(childInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &engineError, 0,
            TRUE, DUPLICATE_SAME_ACCESS))
        Fail("DuplicateHandle");

    // The engine dies with us, even when we are killed.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    std::wstring engine = EnginePath();
    std::wstring commandLine = L"\"" + engine + L"\" " + OwnArguments();
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = engineInput;
    start.hStdOutput = engineOutput;
    start.hStdError = engineError;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(engine.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
            &start, &process))
        Fail("CreateProcessW");
    if (job != nullptr)
        AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(engineInput);
    CloseHandle(engineOutput);
    CloseHandle(engineError);

    if (CreateThread(nullptr, 0, RelayInput, nullptr, 0, nullptr) == nullptr)
        Fail("CreateThread");

    // The engine's output goes on until it exits. When our reader goes away, our end of the engine's
    // output is closed, so the engine sees its writes fail, as it would under a front end that quits.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buf[65536];
    DWORD got, put;
    bool relaying = true;
    while (relaying && ReadFile(output, buf, sizeof buf, &got, nullptr) && got > 0) {
        for (DWORD done = 0; done < got; done += put)
            if (!WriteFile(out, buf + done, got - done, &put, nullptr)) {
                relaying = false;
                break;
            }
    }
    CloseHandle(output);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    ExitProcess(status);
}
