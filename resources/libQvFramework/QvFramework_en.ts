<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Version: %1, build %2</source>
        <translation>Version: %1, build %2</translation>
    </message>
    <message>
        <source>Profiler version: %1</source>
        <translation>Profiler version: %1</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Proxy-Server Konfiguration</source>
        <translation>Proxy Server Settings</translation>
    </message>
    <message>
        <source>Kennwort für Proxy-Server erforderlich</source>
        <translation>The proxy server requires a password</translation>
    </message>
    <message>
        <source>Benutzername:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Kennwort:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Typ:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Adresse:</source>
        <translation>Address:</translation>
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
        <translation>For Support-Requests please contact %1&lt;br&gt;&lt;br&gt;by E-Mail: &lt;a href=&quot;%2&quot;&gt;%3&lt;/a&gt;&lt;br&gt;or by Phone: %4&lt;br&gt;&lt;br&gt;providing the following information:&lt;br&gt;Product: %1 %5&lt;br&gt;Version: %6, build %7 Intel 64bit&lt;br&gt;Profiler version: %8&lt;br&gt;OS Version: %9</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Nach Updates suchen...</source>
        <translation>Check for Updates...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Suche nach Updates...</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>Proxy Server Konfiguration</source>
        <translation>Proxy server settings</translation>
    </message>
    <message>
        <source>rErrParse</source>
        <translation>The update service gave no answer that could be read.</translation>
    </message>
    <message>
        <source>rTimeout</source>
        <translation>The update service did not answer in time.</translation>
    </message>
    <message>
        <source>rErrUnknown</source>
        <translation>The update service could not be reached.</translation>
    </message>
    <message>
        <source>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href=&quot;%6/files/%4&quot;&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</source>
        <translation>A newer version of %1 %2&lt;br&gt;is available:&lt;br&gt;Installed version: %3&lt;br&gt;&lt;b&gt;Latest version: %5&lt;br&gt;&lt;a href=&quot;%6/files/%4&quot;&gt;Download version %5 now&amp;hellip;&lt;/a&gt;</translation>
    </message>
    <message>
        <source>%1 %2 is up-to-date.</source>
        <translation>%1 %2 is up-to-date.</translation>
    </message>
    <message>
        <source>The update service did not answer in time: %1.</source>
        <translation>The update service did not answer in time: %1.</translation>
    </message>
    <message>
        <source>The update service could not be reached: %1.</source>
        <translation>The update service could not be reached: %1.</translation>
    </message>
</context>
<context>
    <name>QvrSOAPRequest</name>
    <message>
        <source>the address %1 is not an HTTP address</source>
        <translation>the address %1 is not an HTTP address</translation>
    </message>
    <message>
        <source>the server answered with HTTP status %1</source>
        <translation>the server answered with HTTP status %1</translation>
    </message>
    <message>
        <source>the connection ended before the whole answer</source>
        <translation>the connection ended before the whole answer</translation>
    </message>
    <message>
        <source>the answer is not HTTP</source>
        <translation>the answer is not HTTP</translation>
    </message>
    <message>
        <source>the proxy %1 did not answer</source>
        <translation>the proxy %1 did not answer</translation>
    </message>
    <message>
        <source>%1 did not answer</source>
        <translation>%1 did not answer</translation>
    </message>
    <message>
        <source>the proxy %1 was not found</source>
        <translation>the proxy %1 was not found</translation>
    </message>
    <message>
        <source>the host %1 was not found</source>
        <translation>the host %1 was not found</translation>
    </message>
    <message>
        <source>the proxy %1 refused the connection</source>
        <translation>the proxy %1 refused the connection</translation>
    </message>
    <message>
        <source>%1 refused the connection</source>
        <translation>%1 refused the connection</translation>
    </message>
    <message>
        <source>the network has no route to the proxy %1</source>
        <translation>the network has no route to the proxy %1</translation>
    </message>
    <message>
        <source>the network has no route to %1</source>
        <translation>the network has no route to %1</translation>
    </message>
    <message>
        <source>the proxy %1 closed the connection</source>
        <translation>the proxy %1 closed the connection</translation>
    </message>
    <message>
        <source>the proxy %1 asks for a login</source>
        <translation>the proxy %1 asks for a login</translation>
    </message>
    <message>
        <source>the proxy %1 answered in a way that could not be read</source>
        <translation>the proxy %1 answered in a way that could not be read</translation>
    </message>
</context>
</TS>
