// The main window: the menus, the seven tabs and the close.
#pragma once

#include <QMainWindow>
#include <memory>
#include <vector>

#include "form_view.h"

class QTabWidget;
class QGridLayout;

namespace halvex {

class MainForm;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainForm& form, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainForm& form() const { return form_; }
    QTabWidget* tabs() const { return tabs_; }

    // The controls shown on each tab, in the order of the tabs, each list in
    // the order the controls were created.
    static std::vector<std::vector<Control*>> tabControls(MainForm& form);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    QWidget* buildSiteData(ControlPlacer& p);
    QWidget* buildEngines(ControlPlacer& p);
    QWidget* buildSubmit(ControlPlacer& p);
    QWidget* buildOptions(ControlPlacer& p);
    QWidget* buildGeneric(ControlPlacer& p);
    // Puts the controls of the tab that the hand layout left out under it.
    void addRest(ControlPlacer& p, QGridLayout* grid, int row);

    MainForm& form_;
    QTabWidget* tabs_ = nullptr;
    std::vector<std::unique_ptr<ControlPlacer>> placers_;
    int formListener_ = 0;
    bool closed_ = false;
};

}  // namespace halvex
