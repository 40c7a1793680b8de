<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A small German program translation for the language tests. -->
<TS version="2.1" language="de_DE">
<context>
    <name>StringTableQt</name>
    <message>
        <source>Mono</source>
        <translation>Einkanal</translation>
    </message>
    <message>
        <source>take %d</source>
        <translation>Aufnahme %d</translation>
    </message>
    <message>
        <source>Sound %d</source>
        <translation>Klang %s</translation>
    </message>
</context>
<context>
    <name>LanguageManager</name>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
</context>
</TS>
