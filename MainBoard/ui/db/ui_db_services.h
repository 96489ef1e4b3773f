// Registration of the page and text database with the application: fills the database's entries of
// AppSettingsServices (the language that the settings load sets). Start-up, before the application
// starts; reads the table, sets its entries and writes it back.
#pragma once

void UI_DB_RegisterServices();
