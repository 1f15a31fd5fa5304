// A console-less program holding the notepad's resources: it finds its own version
// block, icon and manifest, prints nothing, and answers 0 when all three are there and
// the version is the project's, 1 otherwise.
#define UNICODE  // the W forms of the resource type names
#include <windows.h>

static int has_resource(LPCWSTR type, LPCWSTR name) {
    return FindResourceW(NULL, name, type) != NULL;
}

static int version_is_expected(void) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(NULL, self, MAX_PATH) == 0) return 0;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    if (size == 0) return 0;
    void* block = HeapAlloc(GetProcessHeap(), 0, size);
    if (block == NULL) return 0;
    int expected = 0;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixed_size = 0;
    if (GetFileVersionInfoW(self, 0, size, block) &&
        VerQueryValueW(block, L"\\", (void**)&fixed, &fixed_size) && fixed_size >= sizeof *fixed &&
        fixed->dwSignature == 0xFEEF04BD) {
        expected = HIWORD(fixed->dwFileVersionMS) == EXPECTED_MAJOR &&
                   LOWORD(fixed->dwFileVersionMS) == EXPECTED_MINOR &&
                   HIWORD(fixed->dwFileVersionLS) == EXPECTED_PATCH;
    }
    HeapFree(GetProcessHeap(), 0, block);
    return expected;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    const int whole = version_is_expected() &&
                      has_resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512)) &&
                      has_resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    return whole ? 0 : 1;
}
