#include "app/WindowState.h"

#include "app/FMain.h"
#include "engine/PathResolver.h"

namespace kontrola::app {

void WindowState::addAlias(const std::string& name)
{
    window_.Zorvak->addSorted(QString::fromStdString(name));
}

std::string WindowState::aliasText() const
{
    return window_.Zorvak->text().toStdString();
}

void WindowState::setAliasText(const std::string& text)
{
    window_.Zorvak->setText(QString::fromStdString(text));
}

engine::DatabaseKind WindowState::kind() const
{
    return static_cast<engine::DatabaseKind>(window_.fDatabase->itemIndex());
}

void WindowState::setKind(engine::DatabaseKind kind)
{
    window_.fDatabase->setItemIndex(static_cast<int>(kind));
}

void WindowState::setDirectory(const std::string& dataPath)
{
    // An alias writes its data path as on Windows: the drive mapping says
    // where it lies here.
    window_.DirZorvak->setDirectory(engine::resolveDirectory(dataPath, drives_.map()));
}

void WindowState::setDirectoryControlsVisible(bool visible)
{
    window_.DrvZorvak->setVisible(visible);
    window_.DirZorvak->setVisible(visible);
}

std::string WindowState::directory() const
{
    return window_.DirZorvak->directory().string();
}

bool WindowState::allCompanies() const
{
    return window_.lVsaPod->isChecked();
}

void WindowState::offerAllCompanies()
{
    window_.lVsaPod->setVisible(true);
    window_.lVsaPod->setChecked(true);
}

void WindowState::repaint()
{
    // The lines found so far show in the repainted report.
    window_.mError->flush();
    window_.repaint();
}

} // namespace kontrola::app
