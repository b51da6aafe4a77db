#include "windows/winSending.h"

#include <QLabel>
#include <QProgressBar>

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
    StaticText1_->setFont(bold);
    StaticText1_->setText(QStringLiteral("Sending Text Message to Your Phone..."));
    StaticText1_->setTextFormat(Qt::PlainText);
    StaticText1_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StaticText1_->setTextInteractionFlags(Qt::NoTextInteraction);
    StaticText1_->setAutoFillBackground(true);
    QPalette palette = StaticText1_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, Qt::black);
    StaticText1_->setPalette(palette);
}
