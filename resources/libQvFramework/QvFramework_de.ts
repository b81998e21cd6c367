<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version: %1, build %2</source>
        <translation>Version: %1, Build %2</translation>
    </message>
    <message>
        <source>Profiler version: %1</source>
        <translation>Profiler-Version: %1</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy-Server Konfiguration</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation>Kennwort für Proxy-Server erforderlich</translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>Adresse:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
</context>
<context>
    <name>SupportDialog</name>
    <message>
        <source>Support</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;&lt;br&gt;or by Phone: %4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %1 %5&lt;br&gt;Version: %6, build %7 Intel 64bit&lt;br&gt;Profiler version: %8&lt;br&gt;OS Version: %9</source>
        <translation>Für Support-Anfragen wenden Sie sich bitte an %1&lt;br&gt;&lt;br&gt;per E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;&lt;br&gt;oder telefonisch: %4&lt;br&gt;&lt;br&gt;mit den folgenden Angaben:&lt;br&gt;Produkt: %1 %5&lt;br&gt;Version: %6, Build %7 Intel 64bit&lt;br&gt;Profiler-Version: %8&lt;br&gt;Betriebssystem: %9</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Nach Updates suchen...</source>
        <translation>Nach Updates suchen...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation>Suche nach Updates...</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Proxy Server Konfiguration</translation>
    </message>
    <message>
        <source>rErrParse</source>
        <translation>Die Antwort des Update-Dienstes konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>Der Update-Dienst hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>Der Update-Dienst ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href=&quot;%6/files/%4&quot;&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</source>
        <translation>Eine neuere Version von %1 %2&lt;br&gt;ist verfügbar:&lt;br&gt;Installierte Version: %3&lt;br&gt;&lt;b&gt;Neueste Version: %5&lt;br&gt;&lt;a href=&quot;%6/files/%4&quot;&gt;Version %5 jetzt laden&amp;hellip;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation>%1 %2 ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>The update service did not answer in time: %1.</source>
        <translation>Der Update-Dienst hat nicht rechtzeitig geantwortet: %1.</translation>
    </message>
    <message>
        <source>The update service could not be reached: %1.</source>
        <translation>Der Update-Dienst ist nicht erreichbar: %1.</translation>
    </message>
</context>
<context>
    <name>QvrSOAPRequest</name>
    <message>
        <source>the address %1 is not an HTTP address</source>
        <translation>die Adresse %1 ist keine HTTP-Adresse</translation>
    </message>
    <message>
        <source>the server answered with HTTP status %1</source>
        <translation>der Server antwortete mit dem HTTP-Status %1</translation>
    </message>
    <message>
        <source>the connection ended before the whole answer</source>
        <translation>die Verbindung endete vor der vollständigen Antwort</translation>
    </message>
    <message>
        <source>the answer is not HTTP</source>
        <translation>die Antwort ist kein HTTP</translation>
    </message>
    <message>
        <source>the proxy %1 did not answer</source>
        <translation>der Proxy %1 hat nicht geantwortet</translation>
    </message>
    <message>
        <source>%1 did not answer</source>
        <translation>%1 hat nicht geantwortet</translation>
    </message>
    <message>
        <source>the proxy %1 was not found</source>
        <translation>der Proxy %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>the host %1 was not found</source>
        <translation>der Host %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>the proxy %1 refused the connection</source>
        <translation>der Proxy %1 hat die Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>%1 refused the connection</source>
        <translation>%1 hat die Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>the network has no route to the proxy %1</source>
        <translation>das Netzwerk hat keinen Weg zum Proxy %1</translation>
    </message>
    <message>
        <source>the network has no route to %1</source>
        <translation>das Netzwerk hat keinen Weg zu %1</translation>
    </message>
    <message>
        <source>the proxy %1 closed the connection</source>
        <translation>der Proxy %1 hat die Verbindung geschlossen</translation>
    </message>
    <message>
        <source>the proxy %1 asks for a login</source>
        <translation>der Proxy %1 verlangt eine Anmeldung</translation>
    </message>
    <message>
        <source>the proxy %1 answered in a way that could not be read</source>
        <translation>der Proxy %1 antwortete unlesbar</translation>
    </message>
</context>
</TS>
