#pragma once

#include "client/session/srcFormulaField.h"
#include "client/session/srcNamedList.h"
#include "foundation/Unit_Strm.h"

#include <QMetaType>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class TCmdPacket;
class TSockClient;

// One task class: the kind of work a container does, its file extensions and its fields.
class TTaskClassID {
public:
    // Name, description, extensions and the group name; a non-empty name binds the group
    // of that name (none when no group has it).
    void ReadFromStream(TStreamData& data, const TFormulaFieldGroups& groups);
    // The ";"-separated extensions, trimmed, empty ones left out.
    void GetExtensions(TStringList& list) const;
    // True for an empty extension list, else when the text occurs anywhere in it.
    bool AllowsExtension(std::string_view text) const;

    std::string Name; // empty: the no-class entry
    std::string Description;
    std::string Extensions;
    std::shared_ptr<TFormulaFieldGroup> FieldGroup;
};

Q_DECLARE_METATYPE(TTaskClassID*)

class TTaskClassIDList : public TNamedList<TTaskClassID> {
public:
    // Clears, then "CNT" (0 when missing) classes bound against the groups.
    void ReadFromStream(TStreamData& data, const TFormulaFieldGroups& groups);
};

// The loaded contents of one "Classid.dat": three sub-records read by position.
class TTaskClassIDFileBase {
public:
    TTaskClassIDFileBase() = default;
    virtual ~TTaskClassIDFileBase() = default;
    TTaskClassIDFileBase(const TTaskClassIDFileBase&) = delete;
    TTaskClassIDFileBase& operator=(const TTaskClassIDFileBase&) = delete;

    // Replaces all three lists.
    virtual void LoadFromStream(TStreamData& data);
    // Nothing when the file does not exist; else FileAge := its DOS date-time and the load,
    // of nothing when the file is torn.
    void LoadFromFile(const std::string& path);
    // The file exists and its DOS date-time differs from FileAge.
    bool FileChanged(const std::string& path) const;

    int32_t FileAge = -1;
    TFormulaFieldGroups FieldGroups;
    TTaskClassIDList Classes;
    TFormulaTexts GlobalFormulas;
};

class TTaskClassIDFile : public TTaskClassIDFileBase {
public:
    // The inherited load, then the no-class entry at index 0.
    void LoadFromStream(TStreamData& data) override;

    // Asks the server, on a connected client, for the class record newer than the file at
    // path (2,6) and writes it whole when one comes. The packet's Status tells the outcome.
    static void Download(const std::string& path, TSockClient& connection, TCmdPacket& packet);

    // "-- Any --" first when asked for, then the classes from index 0 (with the no-class
    // entry) or 1, each with the class as its item data.
    void FillComboBox(QComboBox& combo, bool includeNoClass, bool addAny) const;
};
