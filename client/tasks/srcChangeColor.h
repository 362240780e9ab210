#pragma once

#include "client/tasks/srcColorSwatches.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskProperty.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QColorDialog;
class QLabel;
class QPushButton;
class TStreamData;
namespace plat {
class ScreenSampler;
}

// The progress captions and failure texts of (8,19) and of (3,4).
extern const TPropertyRequestTexts ChangeTaskColorsTexts;
extern const TPropertyRequestTexts ChangeUserColorsTexts;

// The (8,19) parameters: both colours, then each target's project and container number.
void WriteChangeColorsParams(TStreamData& params, int32_t fontColor, int32_t bgColor,
    const std::vector<TTaskBase*>& targets);

// "Change Colors": the font and background colours of the targets, or of the signed-in
// user's own log lines.
class TfrmChangeColor : public TTaskPropertyForm {
    Q_OBJECT
public:
    // The sampler reads the screen for the pick images (none: the platform's own).
    explicit TfrmChangeColor(
        TMyModalParentForm* parentForm, std::unique_ptr<plat::ScreenSampler> sampler = {});
    ~TfrmChangeColor() override;

    int CollectTargets(const TTaskSelection& selection, const TSvrInfo& server) override;
    // The user's own colours, sent to the main server.
    void PrepareUserColors();

    int32_t FontColor() const { return Swatches->FontColor(); }
    int32_t BgColor() const { return Swatches->BgColor(); }
    void SetFontColor(int32_t color) { Swatches->SetFontColor(color); }
    void SetBgColor(int32_t color) { Swatches->SetBgColor(color); }

    TColorSwatches* Swatches;
    QLabel* imgPickFontColor; // tag 1
    QPushButton* pnlFontColor;
    QLabel* imgPickBGColor; // tag 0
    QPushButton* pnlBgColor;
    QLabel* pnlDispColor;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QColorDialog* ColorDialog1;
    QTimer& ColorPicker; // 100 ms, on while a pick image is held

    void btnOkClick();
    void pnlFontColorClick(QPushButton* swatch) { Swatches->pnlFontColorClick(swatch); }
    void imgPickMouseDown(QLabel* image) { Swatches->imgPickMouseDown(image); }
    void imgPickMouseUp() { Swatches->imgPickMouseUp(); }
    void PickTick() { Swatches->PickTick(); }

private:
    uint8_t ChangeTaskColors();
    uint8_t ChangeUserColors();
};

// "Regist &Colors...": the signed-in user's own colours, pseudo-modally over the window; the
// dialog's result.
int RunUserColorsDialog(TMyModalParentForm& owner);
