<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QvFramework</name>
    <message>
        <source>About %1 %2</source>
        <comment>Window title</comment>
        <translation>Über %1 %2</translation>
    </message>
    <message>
        <source>%1 %2
Version %3</source>
        <comment>About panel</comment>
        <translation>%1 %2
Version %3</translation>
    </message>
    <message>
        <source>Support</source>
        <comment>Window title</comment>
        <translation>Support</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <comment>Support panel</comment>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <comment>Window title</comment>
        <translation>Nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>%1 %2, version %3.</source>
        <comment>Update panel</comment>
        <translation>%1 %2, Version %3.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Application</name>
    <message>
        <source>Hot Folders</source>
        <comment>Window title</comment>
        <translation>Überwachte Ordner</translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Window title</comment>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Collection %1</source>
        <comment>Window title</comment>
        <translation>Sammlung %1</translation>
    </message>
    <message>
        <source>Collection</source>
        <comment>Title in Menu Bar</comment>
        <translation>Sammlung</translation>
    </message>
    <message>
        <source>View</source>
        <comment>Title in Menu Bar</comment>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Window</source>
        <comment>Title in Menu Bar</comment>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <comment>Menu entry</comment>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Help</source>
        <comment>Title in Menu Bar</comment>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <comment>Menu entry</comment>
        <translation>Nach Aktualisierungen suchen...</translation>
    </message>
    <message>
        <source>Support...</source>
        <comment>Menu entry</comment>
        <translation>Support...</translation>
    </message>
    <message>
        <source>About Quorvel Tarvik</source>
        <comment>Menu entry</comment>
        <translation>Über Quorvel Tarvik</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <comment>Menu entry</comment>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <comment>Menu entry</comment>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Rename...</source>
        <comment>Menu entry</comment>
        <translation>&amp;Umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <comment>Menu entry</comment>
        <translation>&amp;Sichern...</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>Menu entry</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <comment>Menu entry</comment>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Gamut Warning</source>
        <comment>Menu entry</comment>
        <translation>Farbumfang-Warnung</translation>
    </message>
    <message>
        <source>Hot Folders</source>
        <comment>Menu entry</comment>
        <translation>Überwachte Ordner</translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Menu entry</comment>
        <translation>Profile</translation>
    </message>
    <message>
        <source>&amp;Minimize Window</source>
        <comment>Menu entry</comment>
        <translation>Fenster &amp;minimieren</translation>
    </message>
    <message>
        <source>Bring All To Front</source>
        <comment>Menu entry</comment>
        <translation>Alle nach vorne bringen</translation>
    </message>
    <message>
        <source>Open Collection</source>
        <comment>Dialog caption</comment>
        <translation>Sammlung öffnen</translation>
    </message>
    <message>
        <source>Rename Collection</source>
        <comment>window title</comment>
        <translation>Sammlung umbenennen</translation>
    </message>
    <message>
        <source>Save Collection</source>
        <comment>Dialog caption</comment>
        <translation>Sammlung sichern</translation>
    </message>
    <message>
        <source>The collection could not be saved as &apos;%1&apos;.</source>
        <comment>Messagebox when saving collection</comment>
        <translation>Die Sammlung konnte nicht als „%1“ gesichert werden.</translation>
    </message>
    <message>
        <source>Closing Collection</source>
        <comment>Messagebox when closing collection</comment>
        <translation>Sammlung schließen</translation>
    </message>
    <message>
        <source>Do you want to save the Collection &apos;%1&apos;?</source>
        <comment>Messagebox when closing collection</comment>
        <translation>Möchten Sie die Sammlung „%1“ sichern?</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CollectionWindow</name>
    <message>
        <source>Apply to all images</source>
        <comment>Check box</comment>
        <translation>Auf alle Bilder anwenden</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <comment>Window title</comment>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfileViewWindow</name>
    <message>
        <source>%1 profiles, %2 colours</source>
        <comment>Profiles window</comment>
        <translation>%1 Profile, %2 Farben</translation>
    </message>
</context>
</TS>
