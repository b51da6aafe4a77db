#include "windows/winSending.h"

#include <QLabel>
#include <QProgressBar>

#include "windows/DesignSettings.h"

winSending::winSending() = default;

winSending& winSending::instance() {
    return platform::ImplicitInstance<winSending>();
}

void winSending::Layout() {
    // A sheet shows no title; it appears only when shown within its parent.
    setWindowTitle(QStringLiteral("Untitled"));
    setVisibleWhenBuilt(false);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(312, 76);
}

void winSending::CreateControls() {
    CreateControls0();
}

void winSending::CreateControls0() {
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setGeometry(20, 14, 272, 20);
    // No maximum: a busy bar, as nothing tells how far the sending has come.
    ProgressBar1_->setRange(0, 0);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);

    StaticText1_ = new QLabel(this);
    StaticText1_->setObjectName(QStringLiteral("StaticText1"));
    StaticText1_->setGeometry(20, 36, 279, 20);
    QFont bold = platform::SystemFont();
    bold.setBold(true);
    DesignSettings::applyLabel(StaticText1_,
                               QStringLiteral("Sending Text Message to Your Phone..."), bold,
                               0x000000, Qt::AlignLeft);
    StaticText1_->setAutoFillBackground(true);
}
