#pragma once

#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/collection/Qv_Tarvik_ImageViewer.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets of an image tab; they belong to the tab's widget tree.
struct Qv_Tarvik_ImageMatcher::Form
{
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* glyImageInfo = nullptr;
    QLabel* lblImagePath = nullptr;
    QLineEdit* ledImagePath = nullptr;
    QPushButton* pbnImagePath = nullptr;
    QLabel* lblProfileInfo = nullptr;
    QHBoxLayout* hlyProfileInfo = nullptr;
    Qv_Tarvik_ElidedLabel* stxEmbeddedProfile = nullptr;
    QLabel* stxColorTemp = nullptr;
    QLabel* stxIlluminant = nullptr;
    QPushButton* pbnCreateProfile = nullptr;
    // What the loaded picture does not show as the file holds it (a chart's Lab it clips);
    // hidden while there is nothing to say.
    Qv_Tarvik_ElidedLabel* stxPictureNote = nullptr;
    QFrame* frmImage = nullptr;
    QGridLayout* gridLayout = nullptr;
    Qv_Tarvik_ImageViewer* lblImage = nullptr;
    QHBoxLayout* hlyTools = nullptr;
    QPushButton* pbnZoomFull = nullptr;
    QPushButton* pbnZoomOut = nullptr;
    QLineEdit* ledZoomPercent = nullptr;
    QPushButton* pbnZoomIn = nullptr;
    QPushButton* pbnZoom100 = nullptr;
    QPushButton* pbnExport = nullptr;
    // Where the last export was written, or why not.
    Qv_Tarvik_ElidedLabel* stxExported = nullptr;
};
