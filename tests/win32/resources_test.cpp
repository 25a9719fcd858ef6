// The resources of the Windows programs as Windows reads them, in the
// program itself and in this test program, which links the same ones: the
// version block, the language of every resource, and the application
// manifest, parsed by MSXML and taken into an activation context as the
// loader takes it.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <msxml2.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/row_name.h"
#include "win32/com_apartment.h"

namespace {

using devcollect::testing::ComApartment;

// MAKELANGID puts the sublanguage above the ten bits of the primary language: 1 << 10 | 0x12 gives
// 0x0412, the same 0412 that opens the string table's name in versionString.
constexpr LANGID kKorean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN);

// A program file of the build: `fileName` in this program's folder, or this
// program itself when it is empty.
std::wstring programFile(const std::wstring& fileName) {
  // A null module means the running executable. The length that comes back, not a terminator,
  // bounds the string.
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, length);
  if (fileName.empty()) return self;
  // The + 1 keeps the backslash: C:\t\a.exe with devcollect.exe gives C:\t\devcollect.exe. Without
  // any backslash, npos + 1 wraps to 0 and the bare file name remains.
  return self.substr(0, self.find_last_of(L'\\') + 1) + fileName;
}

// A program file opened for its resources alone.
class ResourceFile {
 public:
  // Opened as data, the file runs no code and loads none of its imports, so a program can be
  // examined without starting it. A failed load leaves module_ null, which the tests assert on
  // before they read anything.
  explicit ResourceFile(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceFile() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // The object owns its module handle; a copy would free the same handle a second time.
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  [[nodiscard]] HMODULE module() const { return module_; }

  // The bytes of the resource `name` of `type`, empty when there is none.
  [[nodiscard]] std::string bytes(LPCWSTR type, LPCWSTR name) const {
    // FindResourceW takes the name before the type, the reverse of this method's own parameters.
    const HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    // LockResource gives a pointer into the mapped file, good only while the module stays loaded,
    // so the bytes are copied out. There is no matching unlock to call.
    const auto* data = static_cast<const char*>(LockResource(loaded));
    // The size comes from the resource itself, so zero bytes inside the data do not cut the string
    // short.
    return data != nullptr ? std::string(data, SizeofResource(module_, found)) : std::string();
  }

 private:
  HMODULE module_;
};

struct ProgramRow {
  const char* name;
  std::wstring fileName;
};

const ProgramRow kProgramRows[] = {
    {"this test program", L""},
    {"the program", L"devcollect.exe"},
};

// Lets GoogleTest print a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const ProgramRow& row, std::ostream* os) { *os << row.name; }

class Resources : public ::testing::TestWithParam<ProgramRow> {
 protected:
  // GoogleTest builds a new fixture for each test and sets the parameter before that, so GetParam
  // may be used in a member initializer.
  std::wstring path_ = programFile(GetParam().fileName);
};

std::wstring versionString(const std::vector<char>& block, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  // The table's name is the language and the code page in hexadecimal: 0412 is Korean and 03B5 is
  // 3 * 256 + 181 = 949. It must agree with the Translation pair, which the test checks
  // separately.
  const std::wstring query = L"\\StringFileInfo\\041203B5\\" + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return L"(none)";
  // The value points into `block` and ends with a zero; the returned string is a copy that no
  // longer depends on the block.
  return static_cast<const wchar_t*>(value);
}

TEST_P(Resources, TheVersionBlockNamesTheProgramItsMakerAndItsVersionInKorean) {
  DWORD ignored = 0;
  // A size of 0 means failure or no version block, so it is asserted before a buffer is made from
  // it.
  const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Translation is an array of WORD pairs, language then code page, and its length counts bytes:
  // one pair is 4. The two reads below rely on this assertion.
  ASSERT_EQ(length, 4u) << "one translation";
  EXPECT_EQ(static_cast<WORD*>(value)[0], kKorean);
  EXPECT_EQ(static_cast<WORD*>(value)[1], 949) << "code page 949";

  // The query for the root gives the fixed, binary part of the block, which carries the version as
  // numbers apart from the strings.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  // Each DWORD holds two 16-bit parts, the high one first: MS 0x00010002 with LS 0x00030004 reads
  // 1.2.3.4. The FileVersion string below must spell the same four numbers.
  const std::wstring fileVersion =
      std::to_wstring(HIWORD(fixed.dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(fixed.dwFileVersionMS)) + L"." +
      std::to_wstring(HIWORD(fixed.dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed.dwFileVersionLS));
  EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", L"devcollect developers"},
      {L"FileDescription", L"장치 폴더 수집"},
      {L"FileVersion", fileVersion},
      {L"InternalName", L"devcollect"},
      {L"OriginalFilename", L"devcollect.exe"},
      {L"ProductName", L"devcollect"},
      {L"ProductVersion", DEVCOLLECT_TEST_VERSION},
  };
  for (const auto& [name, expected] : strings) EXPECT_EQ(versionString(block, name), expected) << name;
  EXPECT_EQ(fileVersion.rfind(DEVCOLLECT_TEST_VERSION L".", 0), 0u) << "the file version begins with the project's";
}

// The enumeration hands its last argument through unchanged, here the address of the caller's set.
// TRUE asks for the next language; FALSE would end the enumeration early.
BOOL CALLBACK addLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::set<LANGID>*>(languages)->insert(language);
  return TRUE;
}

// The middle step of a nested walk: for each name of a type it enumerates that name's languages,
// passing the set's address on to addLanguage.
BOOL CALLBACK addLanguagesOfName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR languages) {
  EnumResourceLanguagesW(module, type, name, addLanguage, languages);
  return TRUE;
}

BOOL CALLBACK addType(HMODULE, LPWSTR type, LONG_PTR types) {
  // Standard types arrive as small integers carried in the pointer, so they are kept and later
  // compared as numbers, never read as text.
  reinterpret_cast<std::vector<ULONG_PTR>*>(types)->push_back(reinterpret_cast<ULONG_PTR>(type));
  return TRUE;
}

TEST_P(Resources, EveryResourceIsKorean) {
  const ResourceFile file(path_);
  ASSERT_NE(file.module(), nullptr);
  std::vector<ULONG_PTR> types;
  EnumResourceTypesW(file.module(), addType, reinterpret_cast<LONG_PTR>(&types));
  // Asks for each needed type by itself, so that a failure tells which one is absent; the set of
  // languages further down could not show that.
  for (const LPCWSTR type : {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}) {
    const auto number = reinterpret_cast<ULONG_PTR>(type);
    EXPECT_NE(std::find(types.begin(), types.end(), number), types.end()) << "resource type " << number;
  }
  std::set<LANGID> languages;
  for (const ULONG_PTR type : types) {
    EnumResourceNamesW(file.module(), reinterpret_cast<LPCWSTR>(type), addLanguagesOfName,
                       reinterpret_cast<LONG_PTR>(&languages));
  }
  // The set folds repeats together, so equality asks for two things at once: at least one resource
  // was found, and none has a language other than Korean.
  EXPECT_EQ(languages, std::set<LANGID>{kKorean});
  EXPECT_NE(FindResourceW(file.module(), L"MAINICON", RT_GROUP_ICON), nullptr) << "the icon group MAINICON";
}

std::wstring wideFromUtf8(const std::string& bytes) {
  const int size = static_cast<int>(bytes.size());
  // The first call, with no buffer, only measures. As the byte count is passed explicitly, no
  // terminator is counted or written, and empty input gives an empty string.
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// What MSXML makes of `text`: "" when it is well-formed XML whose root
// element is `root` in the namespace `space`, else the reason.
std::wstring xmlProblem(const std::wstring& text, std::wstring_view root, std::wstring_view space) {
  // Declared ahead of the interface pointers so that it is destroyed last, after the Release calls
  // below have run.
  const ComApartment com;
  CLSID msxml{};
  IXMLDOMDocument* document = nullptr;
  if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &msxml)) ||
      FAILED(CoCreateInstance(msxml, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(&document)))) {
    return L"no MSXML";
  }
  std::wstring problem;
  // A BSTR carries its length in front of the text, so loadXML cannot be given a plain wide
  // string. It is freed on the common path at the end.
  BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  // With asynchronous loading off, loadXML has finished parsing when it returns, and its result
  // can be read at once.
  document->put_async(VARIANT_FALSE);
  IXMLDOMElement* element = nullptr;
  // Text that does not parse gives S_FALSE, which is a success code to FAILED; hence the
  // comparison with S_OK itself.
  if (document->loadXML(source, &loaded) != S_OK || loaded != VARIANT_TRUE) {
    problem = L"not well-formed";
    IXMLDOMParseError* error = nullptr;
    BSTR reason = nullptr;
    if (document->get_parseError(&error) == S_OK && error->get_reason(&reason) == S_OK && reason != nullptr) {
      problem += L": " + std::wstring(reason);
    }
    // Freeing a null BSTR does nothing, so this also serves when no reason was obtained.
    SysFreeString(reason);
    if (error != nullptr) error->Release();
  } else if (document->get_documentElement(&element) != S_OK || element == nullptr) {
    problem = L"no root element";
  } else {
    BSTR name = nullptr;
    BSTR uri = nullptr;
    // The base name leaves out any prefix, so a root written with a prefix is judged by its
    // namespace and not by its spelling.
    element->get_baseName(&name);
    element->get_namespaceURI(&uri);
    // The null checks stand before the comparisons, which would otherwise read through a null
    // pointer when the root has no namespace.
    if (name == nullptr || root != name || uri == nullptr || space != uri) {
      problem = L"the root is " + std::wstring(name != nullptr ? name : L"?") + L" in " +
                std::wstring(uri != nullptr ? uri : L"no namespace");
    }
    SysFreeString(name);
    SysFreeString(uri);
    element->Release();
  }
  SysFreeString(source);
  document->Release();
  return problem;
}

TEST_P(Resources, TheManifestIsResourceOneInWellFormedXml) {
  const ResourceFile file(path_);
  ASSERT_NE(file.module(), nullptr);
  const std::string manifest = file.bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";
  // A byte-order mark would put three bytes before the declaration, and the match at position 0
  // would fail.
  EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << "UTF-8 without a byte-order mark";
  EXPECT_EQ(xmlProblem(wideFromUtf8(manifest), L"assembly", L"urn:schemas-microsoft-com:asm.v1"), L"");
}

// The activation context that Windows makes from a program file's manifest
// when it starts the program.
class ActivationContext {
 public:
  explicit ActivationContext(const std::wstring& program) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    // This flag makes lpResourceName count, so the context is built from manifest resource 1
    // inside the file that lpSource names.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    context_ = CreateActCtxW(&request);
  }
  ~ActivationContext() {
    // CreateActCtxW reports failure with INVALID_HANDLE_VALUE, not null, so that is the value to
    // compare with here and in valid().
    if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
  }
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;

  [[nodiscard]] bool valid() const { return context_ != INVALID_HANDLE_VALUE; }

  // A setting of the manifest's windowsSettings, "(none)" when it has none.
  [[nodiscard]] std::wstring setting(const wchar_t* space, const wchar_t* name) const {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    // A value that does not fit in 64 characters with its terminator also makes the call fail, and
    // so reads as "(none)".
    if (!QueryActCtxSettingsW(0, context_, space, name, value, 64, &written)) return L"(none)";
    return value;
  }

  [[nodiscard]] ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel() const {
    // Zeroed first: if the query fails, the run level stays 0, unspecified, which differs from the
    // as-invoker level the test expects.
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, nullptr);
    return level;
  }

  // The Windows versions that supportedOS names, in the manifest's order.
  [[nodiscard]] std::vector<std::wstring> supportedSystems() const {
    std::vector<char> buffer(4096);
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext, buffer.data(), buffer.size(),
                      &written)) {
      return {};
    }
    // An element is a GUID and its type, which Windows 10 and Wine follow
    // with a 64-bit MaxVersionTested (so the elements start 8 bytes in) and
    // the headers here do not: the size written tells which.
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    // For four elements the longer layout takes 8 + 4 * 32 = 136 bytes, and the shorter one 4 + 4
    // * 20 = 84, a GUID being 16 bytes and the type 4.
    const bool withMaxVersion = written == 8 + count * 32;
    const std::size_t offset = withMaxVersion ? 8 : 4;
    const std::size_t stride = withMaxVersion ? 32 : sizeof(GUID) + sizeof(DWORD);
    // A size that fits neither layout yields a text that matches no GUID, so the test fails with
    // that text instead of reading elements at wrong places.
    if (written != offset + count * stride) return {L"(unknown layout)"};
    std::vector<std::wstring> systems;
    for (DWORD i = 0; i < count; ++i) {
      const char* element = buffer.data() + offset + i * stride;
      GUID id{};
      DWORD type = 0;
      // Copied out with memcpy because the buffer is plain bytes, and the element's address need
      // not suit a GUID's alignment.
      std::memcpy(&id, element, sizeof id);
      std::memcpy(&type, element + sizeof id, sizeof type);
      if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
      wchar_t text[40] = {};
      // A GUID's text with its braces is 38 characters, 39 with the terminator, so 40 suffice.
      StringFromGUID2(id, text, 40);
      systems.emplace_back(text);
    }
    return systems;
  }

  // The identities of the assemblies in the context, the program's first,
  // as "name,attribute="value",...".
  [[nodiscard]] std::vector<std::wstring> assemblies() const {
    const std::vector<char> detail = query(ActivationContextDetailedInformation, nullptr);
    if (detail.empty()) return {};
    const DWORD count =
        reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(detail.data())->ulAssemblyCount;
    std::vector<std::wstring> identities;
    // Assembly indexes start at 1, which is the program's own assembly; this is what puts it at
    // the front of the result.
    for (DWORD index = 1; index <= count; ++index) {
      const std::vector<char> assembly = query(AssemblyDetailedInformationInActivationContext, &index);
      if (assembly.empty()) continue;
      // The identity points into `assembly`, which goes at the end of this pass, so the string is
      // copied now.
      identities.emplace_back(reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly.data())
                                  ->lpAssemblyEncodedAssemblyIdentity);
    }
    return identities;
  }

 private:
  // The information of `kind`, with the strings it points to, in a buffer
  // of the size it needs; empty when there is none.
  [[nodiscard]] std::vector<char> query(ULONG kind, DWORD* index) const {
    SIZE_T needed = 0;
    // This call is expected to fail for want of a buffer; it is made for the size it leaves in
    // `needed`.
    QueryActCtxW(0, context_, index, kind, nullptr, 0, &needed);
    std::vector<char> buffer(needed);
    if (needed == 0 || !QueryActCtxW(0, context_, index, kind, buffer.data(), needed, nullptr)) return {};
    // The structures inside point at strings in this same allocation. Returning the vector keeps
    // the allocation, so the pointers hold; a copy's pointers would still lead into the first
    // buffer.
    return buffer;
  }

  HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_P(Resources, WindowsTakesFromTheManifestCommonControls6SystemDpiTheInvokersRightsAndWindows7To11) {
  const ActivationContext context(path_);
  ASSERT_TRUE(context.valid()) << "Windows refuses the manifest: error " << GetLastError();

  EXPECT_EQ(context.setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"), L"system");
  EXPECT_EQ(context.setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true");

  const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = context.runLevel();
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);

  // Vectors compare element by element, so a missing, additional or reordered system fails as well
  // as a wrong one.
  EXPECT_EQ(context.supportedSystems(), (std::vector<std::wstring>{
                                            L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // Windows 7
                                            L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // Windows 8
                                            L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // Windows 8.1
                                            L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // Windows 10 and 11
                                        }));

  const std::vector<std::wstring> assemblies = context.assemblies();
  ASSERT_FALSE(assemblies.empty());
  // The comma closes the name, so a longer name that merely begins this way does not match.
  EXPECT_EQ(assemblies.front().rfind(L"internal.station.devcollect,", 0), 0u) << assemblies.front();
  const auto controls = std::find_if(assemblies.begin(), assemblies.end(), [](const std::wstring& identity) {
    return identity.rfind(L"Microsoft.Windows.Common-Controls,", 0) == 0;
  });
  ASSERT_NE(controls, assemblies.end()) << "no common controls among " << assemblies.size() << " assemblies";
  EXPECT_NE(controls->find(L"version=\"6."), std::wstring::npos) << *controls;
}

// Runs the four tests above for both rows, eight in all.
INSTANTIATE_TEST_SUITE_P(Rows, Resources, ::testing::ValuesIn(kProgramRows), devcollect::testing::RowName());

}  // namespace
