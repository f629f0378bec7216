// address_book_source.cpp: loading the Windows Address Book with its use
// count, and reading the contacts of its personal address book.
#include "app/send/address_book_source.h"

#include "app/send/wab_interfaces.h"

namespace {

// The address book shared by every caller: users counts successful LoadAddressBook calls not yet
// matched by UnloadAddressBook, and the three handles are set only while it is above zero.
struct LoadedBook {
    int users = 0;
    HMODULE library = nullptr;
    wab::AddrBook* book = nullptr;
    wab::WabObject* object = nullptr;
};
LoadedBook g_book;

const char kDllPathKey[] = "Software\\Microsoft\\WAB\\DLLPath";
const char kDefaultLibrary[] = "WAB32.DLL";

// The library the registry names, or the default one.
HMODULE LoadWabLibrary()
{
    char path[MAX_PATH + 1] = "";
    HKEY key = nullptr;
    // The path is the key's default value (null value name); a missing key, a failed read or a
    // non-string type leaves path empty, which selects WAB32.DLL below.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDllPathKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        // One byte less than the buffer, so the terminator written after the read always fits,
        // even when the stored string has none.
        DWORD size = MAX_PATH;
        if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            path[0] = '\0';
        path[size < MAX_PATH ? size : MAX_PATH] = '\0';
        RegCloseKey(key);
    }
    return LoadLibraryA(path[0] != '\0' ? path : kDefaultLibrary);
}

template <typename T>
void Release(T*& object)
{
    if (object != nullptr)
        object->Release();
    // The pointer is nulled too, so a second Release on the same variable does nothing.
    object = nullptr;
}

void FreeBuffer(void* buffer)
{
    // Buffers from the address book go back to its own allocator, which needs g_book.object and so
    // only works while the book is loaded.
    if (buffer != nullptr)
        g_book.object->FreeBuffer(buffer);
}

const wab::PropValue* FindProp(const wab::PropValue* values, ULONG count, ULONG tag)
{
    for (ULONG i = 0; i < count; ++i) {
        if (values[i].ulPropTag == tag)
            return &values[i];
    }
    return nullptr;
}

// The user's addresses: the list of them when the entry has one, else its
// one address. False when the entry cannot be opened or read.
bool ReadUserAddresses(const wab::Binary& entryId, std::vector<std::string>* addresses)
{
    ULONG type = 0;
    IUnknown* opened = nullptr;
    if (FAILED(g_book.book->OpenEntry(entryId.cb, entryId.lpb, nullptr, 0, &type, &opened)) || opened == nullptr)
        return false;
    wab::MailUser* user = static_cast<wab::MailUser*>(opened);
    ULONG count = 0;
    wab::PropValue* values = nullptr;
    const HRESULT got = user->GetProps(nullptr, 0, &count, &values);
    // The user is released at once; values is freed through FreeBuffer on every path below,
    // including a failed GetProps that still handed one back.
    user->Release();
    if (FAILED(got) || values == nullptr) {
        FreeBuffer(values);
        return false;
    }
    // The address list wins: when the entry has one, its single e-mail property is not added as
    // well. An entry with neither still returns true with no addresses, so its contact is kept.
    if (const wab::PropValue* list = FindProp(values, count, wab::kContactAddresses)) {
        for (ULONG i = 0; i < list->Value.MVszA.cValues; ++i) {
            const char* address = list->Value.MVszA.lppszA[i];
            if (address != nullptr)
                addresses->emplace_back(address);
        }
    } else if (const wab::PropValue* one = FindProp(values, count, wab::kEmailAddress)) {
        if (one->Value.lpszA != nullptr)
            addresses->emplace_back(one->Value.lpszA);
    }
    FreeBuffer(values);
    return true;
}

void FreeRows(wab::RowSet* rows)
{
    if (rows == nullptr)
        return;
    // Each row's property array is its own buffer, freed before the row set itself.
    for (ULONG i = 0; i < rows->cRows; ++i)
        FreeBuffer(rows->aRow[i].lpProps);
    FreeBuffer(rows);
}

// Reads the table one row at a time until it ends or fails.
void ReadContents(wab::MapiTable* table, std::vector<AddressBookContact>* contacts)
{
    for (;;) {
        wab::RowSet* rows = nullptr;
        // One row per call; an empty row set marks the end of the table and is freed like any
        // other.
        if (FAILED(table->QueryRows(1, 0, &rows)) || rows == nullptr || rows->cRows == 0) {
            FreeRows(rows);
            return;
        }
        const wab::Row& row = rows->aRow[0];
        const wab::PropValue* type = FindProp(row.lpProps, row.cValues, wab::kObjectType);
        const wab::PropValue* id = FindProp(row.lpProps, row.cValues, wab::kEntryId);
        // Only mail users with an entry id are read. A user whose entry cannot be opened is
        // skipped without ending the walk.
        if (type != nullptr && static_cast<ULONG>(type->Value.l) == wab::kMailUser && id != nullptr) {
            AddressBookContact contact;
            if (const wab::PropValue* name = FindProp(row.lpProps, row.cValues, wab::kDisplayName))
                contact.name = name->Value.lpszA != nullptr ? name->Value.lpszA : "";
            if (ReadUserAddresses(id->Value.bin, &contact.addresses))
                contacts->push_back(std::move(contact));
        }
        FreeRows(rows);
    }
}

}  // namespace

StatusCode LoadAddressBook()
{
    if (g_book.users > 0) {
        ++g_book.users;
        return ST_OK;
    }
    HMODULE library = LoadWabLibrary();
    if (library == nullptr)
        return ST_SERVER_ERROR;
    auto open = reinterpret_cast<wab::OpenFunction>(reinterpret_cast<void*>(GetProcAddress(library, "WABOpen")));
    wab::OpenParam param{};
    param.cbSize = sizeof param;
    wab::AddrBook* book = nullptr;
    wab::WabObject* object = nullptr;
    // On any failure everything obtained so far is released and the library freed, and g_book is
    // left as it was, so nothing stays loaded.
    if (open == nullptr || FAILED(open(&book, &object, &param, 0)) || book == nullptr || object == nullptr) {
        Release(book);
        Release(object);
        FreeLibrary(library);
        return ST_SERVER_ERROR;
    }
    g_book = LoadedBook{1, library, book, object};
    return ST_OK;
}

void UnloadAddressBook()
{
    if (g_book.users > 1) {
        --g_book.users;
        return;
    }
    // An unload with nothing loaded is ignored.
    if (g_book.users == 0)
        return;
    // Both objects are released before FreeLibrary, because their Release code lives in that
    // library.
    Release(g_book.book);
    Release(g_book.object);
    FreeLibrary(g_book.library);
    g_book = LoadedBook{};
}

StatusCode ReadAddressBookContacts(std::vector<AddressBookContact>* contacts)
{
    if (g_book.users == 0 || contacts == nullptr)
        return ST_NOT_READY;
    ULONG idSize = 0;
    void* pabId = nullptr;
    if (FAILED(g_book.book->GetPAB(&idSize, &pabId)))
        return ST_SERVER_ERROR;
    ULONG type = 0;
    IUnknown* opened = nullptr;
    const HRESULT got = g_book.book->OpenEntry(idSize, pabId, nullptr, 0, &type, &opened);
    // The id buffer is freed whether or not OpenEntry succeeded.
    FreeBuffer(pabId);
    if (FAILED(got) || opened == nullptr)
        return ST_SERVER_ERROR;
    wab::Container* container = static_cast<wab::Container*>(opened);
    wab::MapiTable* table = nullptr;
    // A failed contents table, SetColumns or SeekRow still returns ST_OK with nothing added.
    // contacts is only appended to, never cleared.
    if (SUCCEEDED(container->GetContentsTable(0, &table)) && table != nullptr) {
        wab::PropTagList<3> columns{3, {wab::kDisplayName, wab::kEntryId, wab::kObjectType}};
        LONG sought = 0;
        if (SUCCEEDED(table->SetColumns(&columns, 0)) && SUCCEEDED(table->SeekRow(wab::kBeginning, 0, &sought)))
            ReadContents(table, contacts);
        table->Release();
    }
    container->Release();
    return ST_OK;
}
