/*
 * Builds the group as a two-row grid whose second column takes the spare width; the check box
 * under the two key buttons spans both their columns.
 */
#include "indexnow_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "form_view.h"
#include "profiles/site_data_tab.h"

namespace halvex {

QGroupBox* buildIndexNowGroup(ControlPlacer& p, SiteDataTab& s) {
    QGroupBox* box = p.group(s.indexnowgroup);
    auto* g = new QGridLayout(box);
    g->setColumnStretch(1, 1);
    g->addWidget(p.widget(s.indexnowkeylabel), 0, 0);
    auto* key = p.get<QLineEdit>(s.indexnowkey);
    // The key field is never narrower than 32 zero digits plus 16 pixels.
    key->setMinimumWidth(key->fontMetrics().horizontalAdvance(QString(32, '0')) + 16);
    g->addWidget(key, 0, 1);
    g->addWidget(p.widget(s.newkeybtn), 0, 2);
    g->addWidget(p.widget(s.savekeybtn), 0, 3);
    g->addWidget(p.widget(s.sitemaplabel), 1, 0);
    g->addWidget(p.widget(s.sitemap), 1, 1);
    g->addWidget(p.widget(s.changedonly), 1, 2, 1, 2);
    return box;
}

}  // namespace halvex
