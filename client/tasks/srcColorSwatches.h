#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QColorDialog;
class QLabel;
class QPushButton;
class QWidget;
namespace plat {
class ScreenSampler;
}

// The font and background swatches of a colour dialog: each opens the colour dialog, each pick
// image samples the screen under the pointer every 100 ms while the mouse button is held on
// it, and a preview shows the text in both colours. The owner lays the controls out.
class TColorSwatches : public QObject {
    Q_OBJECT
public:
    // The sampler reads the screen for the pick images (none: the platform's own).
    TColorSwatches(QWidget* parent, std::unique_ptr<plat::ScreenSampler> sampler);
    ~TColorSwatches() override;

    int32_t FontColor() const { return fontColor_; }
    int32_t BgColor() const { return bgColor_; }
    void SetFontColor(int32_t color);
    void SetBgColor(int32_t color);

    void pnlFontColorClick(QPushButton* swatch);
    void imgPickMouseDown(QLabel* image);
    void imgPickMouseUp();
    void PickTick();

    QLabel* imgPickFontColor; // tag 1
    QPushButton* pnlFontColor;
    QLabel* imgPickBGColor; // tag 0
    QPushButton* pnlBgColor;
    QLabel* pnlDispColor;
    QColorDialog* ColorDialog1;
    QTimer ColorPicker; // 100 ms, on while a pick image is held

    // The user chose a colour: the colour dialog closed with OK, or a pick ended.
    std::function<void(bool font)> OnColorChosen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSwatches();
    void SetPickImage(QLabel* image, bool on);

    std::unique_ptr<plat::ScreenSampler> sampler_;
    int32_t fontColor_ = 0;
    int32_t bgColor_ = 0xFFFFFF;
    QLabel* picking_ = nullptr; // the pick image held, none between picks
};
