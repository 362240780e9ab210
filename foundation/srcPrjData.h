#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <memory>
#include <string>

// Which project a record refers to and which project server holds it.
class TPrjSvc {
public:
    TPrjSvc() = default;
    virtual ~TPrjSvc() = default;

    void Clear();
    void Assign(const TPrjSvc& other);
    // A sub-project belongs to another (main) project.
    bool IsSubProject() const { return PrjNo != MainPrjNo; }

    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    TSvrInfo SvrInfo {};
};

// A project as the project list shows it.
class TPrjData : public TPrjSvc {
public:
    virtual void WriteToStream(TStreamData& record) const;
    virtual void ReadFromStream(TStreamData& record);
    // "Enabled" or "Disabled".
    std::string GetStatusText() const;

    int32_t PrjOrder = 0;
    int32_t SubPrjOrder = 0;
    std::string Name;
    bool StatusIconMode = false;
    uint8_t Status = 0;
    uint8_t SupportiveIcon = 0;
    bool Enabled = false;
};

// A project list row: the project with its dates.
class TPrjListItem : public TPrjData {
public:
    void WriteToStream(TStreamData& record) const override;
    void ReadFromStream(TStreamData& record) override;

    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
};

// A category; kind zero and non-zero are its two groups.
class TCategory {
public:
    virtual ~TCategory() = default;
    // A category always fills a record of its own: the record is rewound first.
    void ReadFromStream(TStreamData& record);

    int32_t Number = 0;
    uint16_t Kind = 0;
    std::string Name;
};
