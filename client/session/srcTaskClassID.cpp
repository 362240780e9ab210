#include "client/session/srcTaskClassID.h"

#include "foundation/CmdPacket.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/MemoryStream.h"

#include <QComboBox>

#include <filesystem>

namespace {

// Blanks and control characters at both ends go, as the text helpers of the class library
// trim.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

void TTaskClassID::ReadFromStream(TStreamData& data, const TFormulaFieldGroups& groups) {
    Name = data.ReadString();
    Description = data.ReadString();
    Extensions = data.ReadString();
    const std::string groupName = data.ReadString();
    FieldGroup = groupName.empty() ? nullptr : groups.SharedByName(groupName);
}

void TTaskClassID::GetExtensions(TStringList& list) const {
    TStringList parts;
    SplitString(';', Extensions, parts);
    list.clear();
    for (const std::string& part : parts) {
        const std::string_view trimmed = TrimBlanks(part);
        if (!trimmed.empty()) {
            list.emplace_back(trimmed);
        }
    }
}

bool TTaskClassID::AllowsExtension(std::string_view text) const {
    return Extensions.empty() || Extensions.find(text) != std::string::npos;
}

void TTaskClassIDList::ReadFromStream(TStreamData& data, const TFormulaFieldGroups& groups) {
    Clear();
    const int32_t count = data.ReadIntegerByName("CNT", 0);
    ReadCountedEntries(
        data, count,
        [&] {
            auto cls = std::make_unique<TTaskClassID>();
            cls->ReadFromStream(data, groups);
            return cls;
        },
        [&](std::unique_ptr<TTaskClassID> cls) { Add(std::move(cls)); });
}

void TTaskClassIDFileBase::LoadFromStream(TStreamData& data) {
    TStreamData scratch;
    data.ReadStream(scratch.Stream());
    FieldGroups.ReadFromStream(scratch);
    data.ReadStream(scratch.Stream());
    Classes.ReadFromStream(scratch, FieldGroups);
    data.ReadStream(scratch.Stream());
    GlobalFormulas.ReadFromStream(scratch);
}

void TTaskClassIDFileBase::LoadFromFile(const std::string& path) {
    TStreamData data;
    const bool whole = LoadStateFile(data, path);
    if (whole || FileExists(path)) {
        FileAge = GetFileAge(path);
    }
    if (whole) {
        LoadFromStream(data);
    }
}

bool TTaskClassIDFileBase::FileChanged(const std::string& path) const {
    return FileExists(path) && GetFileAge(path) != FileAge;
}

void TTaskClassIDFile::LoadFromStream(TStreamData& data) {
    TTaskClassIDFileBase::LoadFromStream(data);
    Classes.Insert(0, std::make_unique<TTaskClassID>());
}

void TTaskClassIDFile::Download(
    const std::string& path, TSockClient& connection, TCmdPacket& packet) {
    int32_t age = GetFileAge(path); // -1 without a file
    packet.Init(2, 6);
    packet.GetParams().WriteIntegerByName(age, "FileAge");
    const int sent = connection.SendPacket(packet);
    if (sent == 1) {
        connection.ReceivePacket(packet);
    }
    TStreamData scratch;
    if (sent == 1 && packet.Status == 1) {
        TStreamData& reply = packet.GetParams();
        reply.Rewind();
        age = reply.ReadIntegerByName("FileAge", 0);
        reply.ReadStreamByName(scratch.Stream(), "Data");
    }
    if (sent == 1 && scratch.Size() > 0) {
        // Written whole through a temporary file, so a broken download never leaves a half
        // file that a later start would take as current.
        connection.Lock();
        if (SaveStateFile(path, scratch.Stream().Bytes())) {
            SetFileAge(path, age);
        }
        connection.Unlock();
    }
    if (packet.Status == 1) {
        WriteLog("Get Project Container Class Identification", 0);
    } else {
        WriteLog("Fail Get Project Container Class Identification", 3);
    }
}

void TTaskClassIDFile::FillComboBox(QComboBox& combo, bool includeNoClass, bool addAny) const {
    combo.clear();
    if (addAny) {
        combo.addItem(QStringLiteral("-- Any --"));
    }
    for (int i = includeNoClass ? 0 : 1; i < Classes.Count(); ++i) {
        TTaskClassID* cls = Classes.GetItem(i);
        combo.addItem(plat::AnsiCodec::ToUnicode(cls->Name), QVariant::fromValue(cls));
    }
}
