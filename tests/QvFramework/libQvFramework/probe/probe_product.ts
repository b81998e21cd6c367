<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Probe</name>
    <message>
        <source>which</source>
        <translation>product</translation>
    </message>
    <message>
        <source>only product</source>
        <translation>product only</translation>
    </message>
</context>
</TS>
