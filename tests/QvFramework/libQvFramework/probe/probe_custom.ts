<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Probe</name>
    <message>
        <source>which</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>only custom</source>
        <translation>custom only</translation>
    </message>
</context>
</TS>
