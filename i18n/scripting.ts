<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>JWindow</name>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ORVEX Script</source>
        <translation>ORVEX Script</translation>
    </message>
</context>
<context>
    <name>ScriptCore</name>
    <message>
        <source>ligne:</source>
        <translation>line:</translation>
    </message>
    <message>
        <source>Erreur au lancement de :
</source>
        <translation>Error starting:
</translation>
    </message>
</context>
<context>
    <name>ScriptEngine</name>
    <message>
        <source>Fichier non trouve</source>
        <translation>File not found</translation>
    </message>
</context>
</TS>
