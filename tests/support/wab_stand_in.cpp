// wab_stand_in.cpp: a stand-in for the Windows Address Book library
// (wab32.dll), which Wine does not have. Built as pw_wab_stand_in.dll beside
// the test programs that pick addresses; a test registers its path as the
// default value of HKLM\Software\Microsoft\WAB\DLLPath, where the program
// looks for the address book.
//
// It answers the calls the address book picker makes (WABOpen, the address
// book's GetPAB and OpenEntry, the container's GetContentsTable, the table's
// SetColumns, SeekRow and QueryRows, the mail user's GetProps, and the WAB
// object's buffers) from a text file named by the environment variable
// PW_WAB_CONTACTS, read at every WABOpen, one contact a line:
//
//   Ann Smith<TAB>ann@example.org
//   Bob Jones<TAB>bob@work.example<TAB>bob@home.example
//   *Friends                  a distribution list (no mail user)
//   !Broken<TAB>b@example.org a mail user whose entry cannot be opened
//
// Empty lines and lines beginning with "#" are skipped. A contact with one
// address has only PR_EMAIL_ADDRESS; one with several also the list of them
// (PR_CONTACT_EMAIL_ADDRESSES), as the system's address book stores them.
//
// When PW_WAB_LOG names a file, one line is appended for each WABOpen and,
// when the last object has been released, one line with the objects and
// buffers still alive ("released: objects 0 buffers 0" for a caller that
// released and freed everything).
//
// The interfaces are declared here from their documentation, on their own,
// so that a mistake in the program's declarations shows as a failed call
// rather than as a match.
#include <windows.h>
#include <unknwn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kNoSupport = static_cast<HRESULT>(0x80040102);   // MAPI_E_NO_SUPPORT
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x8004010F);    // MAPI_E_NOT_FOUND
constexpr HRESULT kBadValue = static_cast<HRESULT>(0x80040301);    // MAPI_E_BAD_VALUE

constexpr ULONG kDisplayName = 0x3001001E;
constexpr ULONG kEmailAddress = 0x3003001E;
constexpr ULONG kEntryId = 0x0FFF0102;
constexpr ULONG kObjectType = 0x0FFE0003;
constexpr ULONG kContactAddresses = 0x3A56101E;
constexpr ULONG kTypeError = 0x000A;
constexpr ULONG kMailUser = 6;
constexpr ULONG kDistList = 8;
constexpr ULONG kContainer = 3;

struct SBinary {
    ULONG cb;
    BYTE* lpb;
};
struct SLPSTRArray {
    ULONG cValues;
    char** lppszA;
};
struct SPropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    union {
        LONG l;
        char* lpszA;
        SBinary bin;
        SLPSTRArray MVszA;
        LONG err;
        LARGE_INTEGER li;
    } Value;
};
struct SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[1];
};
struct SRow {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    SPropValue* lpProps;
};
struct SRowSet {
    ULONG cRows;
    SRow aRow[1];
};
struct WabParam {
    ULONG cbSize;
    HWND hwnd;
    char* szFileName;
    ULONG ulFlags;
};

struct Contact {
    std::string name;
    std::vector<std::string> addresses;
    ULONG type = kMailUser;
    bool openable = true;
};

// --- buffers and the log ---------------------------------------------------

std::map<void*, std::vector<void*>> g_buffers;  // each buffer with its AllocateMore children
LONG g_objects = 0;
std::vector<Contact> g_contacts;

// The environment as the process set it (the C library's copy misses what
// the test program set with SetEnvironmentVariable).
std::string Environment(const char* name)
{
    char value[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? value : "";
}

void Log(const std::string& line)
{
    const std::string path = Environment("PW_WAB_LOG");
    if (path.empty())
        return;
    if (FILE* file = fopen(path.c_str(), "ab")) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

void* Allocate(ULONG size)
{
    void* buffer = calloc(1, size != 0 ? size : 1);
    if (buffer != nullptr)
        g_buffers[buffer];
    return buffer;
}

void* AllocateChild(ULONG size, void* parent)
{
    auto owner = g_buffers.find(parent);
    if (owner == g_buffers.end())
        return nullptr;
    void* buffer = calloc(1, size != 0 ? size : 1);
    if (buffer != nullptr)
        owner->second.push_back(buffer);
    return buffer;
}

char* CopyMore(const std::string& text, void* parent)
{
    char* copy = static_cast<char*>(AllocateChild(static_cast<ULONG>(text.size() + 1), parent));
    if (copy != nullptr)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void ObjectGone()
{
    if (InterlockedDecrement(&g_objects) == 0)
        Log("released: objects 0 buffers " + std::to_string(g_buffers.size()));
}

// An entry id: four flag bytes, then the contact's place (the personal
// address book's own id has place 0xFFFFFFFF).
constexpr ULONG kPabPlace = 0xFFFFFFFF;
struct EntryId {
    BYTE flags[4];
    ULONG place;
};

SBinary MakeEntryId(ULONG place, void* parent)
{
    EntryId* id = static_cast<EntryId*>(AllocateChild(sizeof(EntryId), parent));
    if (id != nullptr)
        id->place = place;
    return SBinary{id != nullptr ? static_cast<ULONG>(sizeof(EntryId)) : 0, reinterpret_cast<BYTE*>(id)};
}

bool ReadEntryId(ULONG size, const void* id, ULONG* place)
{
    if (size != sizeof(EntryId) || id == nullptr)
        return false;
    *place = static_cast<const EntryId*>(id)->place;
    return true;
}

// The value of one property of a contact into *value (strings and ids
// allocated under parent); false when the contact has no such property.
bool ContactProperty(const Contact& contact, ULONG place, ULONG tag, SPropValue* value, void* parent)
{
    value->ulPropTag = tag;
    switch (tag) {
    case kDisplayName:
        value->Value.lpszA = CopyMore(contact.name, parent);
        return true;
    case kEntryId:
        value->Value.bin = MakeEntryId(place, parent);
        return true;
    case kObjectType:
        value->Value.l = static_cast<LONG>(contact.type);
        return true;
    case kEmailAddress:
        if (contact.addresses.empty())
            return false;
        value->Value.lpszA = CopyMore(contact.addresses[0], parent);
        return true;
    case kContactAddresses: {
        if (contact.addresses.size() < 2)
            return false;
        const ULONG count = static_cast<ULONG>(contact.addresses.size());
        char** list = static_cast<char**>(AllocateChild(count * sizeof(char*), parent));
        for (ULONG i = 0; list != nullptr && i < count; ++i)
            list[i] = CopyMore(contact.addresses[i], parent);
        value->Value.MVszA = SLPSTRArray{count, list};
        return true;
    }
    default:
        return false;
    }
}

void ReadContacts()
{
    g_contacts.clear();
    const std::string path = Environment("PW_WAB_CONTACTS");
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    char line[2048];
    while (fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        Contact contact;
        if (text[0] == '*') {
            contact.type = kDistList;
            text.erase(0, 1);
        } else if (text[0] == '!') {
            contact.openable = false;
            text.erase(0, 1);
        }
        size_t tab = text.find('\t');
        contact.name = text.substr(0, tab);
        while (tab != std::string::npos) {
            const size_t next = text.find('\t', tab + 1);
            const size_t length = next == std::string::npos ? std::string::npos : next - tab - 1;
            contact.addresses.push_back(text.substr(tab + 1, length));
            tab = next;
        }
        g_contacts.push_back(contact);
    }
    fclose(file);
}

// --- objects -----------------------------------------------------------------

// Reference counting shared by every object. No virtual destructor: the
// method tables must hold the documented methods only.
template <typename Self, typename Interface>
struct Counted : Interface {
    LONG references = 1;
    Counted() { InterlockedIncrement(&g_objects); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references);
        if (left == 0) {
            delete static_cast<Self*>(this);
            ObjectGone();
        }
        return static_cast<ULONG>(left);
    }
};

// IMAPIProp, documented order.
struct PropInterface : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, void**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(ULONG) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetProps(SPropTagArray*, ULONG, ULONG*, SPropValue**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetPropList(ULONG, SPropTagArray**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE OpenProperty(ULONG, const IID*, ULONG, ULONG, IUnknown**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetProps(ULONG, SPropValue*, void**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE DeleteProps(SPropTagArray*, void**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CopyTo() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CopyProps() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetNamesFromIDs() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetIDsFromNames() { return kNoSupport; }
};

// IMailUser: its properties, all of them when no tags are given.
struct MailUser final : Counted<MailUser, PropInterface> {
    ULONG place;
    explicit MailUser(ULONG at) : place(at) {}
    HRESULT STDMETHODCALLTYPE GetProps(SPropTagArray* tags, ULONG, ULONG* count, SPropValue** values) override
    {
        if (count == nullptr || values == nullptr)
            return kBadValue;
        static const ULONG kAll[] = {kDisplayName, kEntryId, kObjectType, kEmailAddress, kContactAddresses};
        std::vector<ULONG> wanted(kAll, kAll + 5);
        if (tags != nullptr)
            wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        SPropValue* out = static_cast<SPropValue*>(Allocate(static_cast<ULONG>(wanted.size() * sizeof(SPropValue))));
        ULONG n = 0;
        for (ULONG tag : wanted) {
            if (ContactProperty(g_contacts[place], place, tag, &out[n], out))
                ++n;
            else if (tags != nullptr)
                out[n++] = SPropValue{(tag & 0xFFFF0000) | kTypeError, 0, {}};
        }
        *count = n;
        *values = out;
        return S_OK;
    }
};

// IMAPITable over the contacts, one row each.
struct Table final : Counted<Table, IUnknown> {
    std::vector<ULONG> columns;
    size_t position = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, void**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Advise() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Unadvise() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetStatus() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetColumns(SPropTagArray* tags, ULONG)
    {
        if (tags == nullptr)
            return kBadValue;
        columns.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE QueryColumns() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetRowCount() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SeekRow(ULONG_PTR origin, LONG rows, LONG* sought)
    {
        if (origin != 0)
            return kNoSupport;
        position = static_cast<size_t>(rows > 0 ? rows : 0);
        if (sought != nullptr)
            *sought = rows;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE SeekRowApprox() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE QueryPosition() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE FindRow() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Restrict() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CreateBookmark() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE FreeBookmark() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SortTable() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE QuerySortOrder() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE QueryRows(LONG count, ULONG, SRowSet** rows)
    {
        if (rows == nullptr || count <= 0)
            return kBadValue;
        const ULONG n = position < g_contacts.size() ? 1 : 0;
        SRowSet* set = static_cast<SRowSet*>(Allocate(sizeof(SRowSet)));
        set->cRows = n;
        if (n == 1) {
            SRow& row = set->aRow[0];
            row.cValues = static_cast<ULONG>(columns.size());
            row.lpProps = static_cast<SPropValue*>(Allocate(static_cast<ULONG>(columns.size() * sizeof(SPropValue))));
            for (size_t i = 0; i < columns.size(); ++i) {
                if (!ContactProperty(g_contacts[position], static_cast<ULONG>(position), columns[i], &row.lpProps[i],
                                     row.lpProps))
                    row.lpProps[i] = SPropValue{(columns[i] & 0xFFFF0000) | kTypeError, 0, {}};
            }
            ++position;
        }
        *rows = set;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE Abort() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE ExpandRow() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CollapseRow() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE WaitForCompletion() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetCollapseState() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetCollapseState() { return kNoSupport; }
};

// IABContainer: IMAPIContainer's methods, then its own.
struct Container final : Counted<Container, PropInterface> {
    virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG, IUnknown** table)
    {
        if (table == nullptr)
            return kBadValue;
        *table = new Table;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE GetHierarchyTable() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE OpenEntry() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetSearchCriteria() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetSearchCriteria() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CreateEntry() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CopyEntries() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE DeleteEntries() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE ResolveNames() { return kNoSupport; }
};

// IAddrBook: the personal address book and its entries.
struct AddrBook final : Counted<AddrBook, PropInterface> {
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG size, void* id, const IID*, ULONG, ULONG* type,
                                                IUnknown** object)
    {
        ULONG place = 0;
        if (object == nullptr || type == nullptr || !ReadEntryId(size, id, &place))
            return kBadValue;
        if (place == kPabPlace) {
            *type = kContainer;
            *object = new Container;
            return S_OK;
        }
        if (place >= g_contacts.size() || !g_contacts[place].openable || g_contacts[place].type != kMailUser)
            return kNotFound;
        *type = kMailUser;
        *object = new MailUser(place);
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Advise() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Unadvise() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE CreateOneOff() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE NewEntry() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE ResolveName() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Address() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Details() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE RecipOptions() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE QueryDefaultRecipOpt() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetPAB(ULONG* size, void** id)
    {
        if (size == nullptr || id == nullptr)
            return kBadValue;
        void* block = Allocate(sizeof(EntryId));
        static_cast<EntryId*>(block)->place = kPabPlace;
        *size = sizeof(EntryId);
        *id = block;
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE SetPAB() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetDefaultDir() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetDefaultDir() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetSearchPath() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetSearchPath() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE PrepareRecips() { return kNoSupport; }
};

// IWABObject: the buffers the other objects hand out.
struct WabObject final : Counted<WabObject, IUnknown> {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT, ULONG, void**) { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE AllocateBuffer(ULONG size, void** buffer)
    {
        if (buffer == nullptr)
            return kBadValue;
        *buffer = Allocate(size);
        return *buffer != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    virtual HRESULT STDMETHODCALLTYPE AllocateMore(ULONG size, void* parent, void** buffer)
    {
        if (buffer == nullptr)
            return kBadValue;
        *buffer = AllocateChild(size, parent);
        return *buffer != nullptr ? S_OK : kBadValue;
    }
    virtual HRESULT STDMETHODCALLTYPE FreeBuffer(void* buffer)
    {
        auto found = g_buffers.find(buffer);
        if (found == g_buffers.end())
            return buffer == nullptr ? S_OK : kBadValue;
        for (void* child : found->second)
            free(child);
        free(found->first);
        g_buffers.erase(found);
        return S_OK;
    }
    virtual HRESULT STDMETHODCALLTYPE Backup() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Import() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE Find() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE VCardDisplay() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE LDAPUrl() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE VCardCreate() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE VCardRetrieve() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE GetMe() { return kNoSupport; }
    virtual HRESULT STDMETHODCALLTYPE SetMe() { return kNoSupport; }
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE WABOpen(IUnknown** book, IUnknown** object, WabParam* param,
                                                                   DWORD)
{
    if (book == nullptr || object == nullptr)
        return kBadValue;
    if (param != nullptr && param->cbSize < 4 * sizeof(ULONG))
        return kBadValue;
    ReadContacts();
    Log("WABOpen contacts " + std::to_string(g_contacts.size()));
    *book = new AddrBook;
    *object = new WabObject;
    return S_OK;
}
