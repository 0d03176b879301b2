<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>QObject</name>
    <message>
        <source>Chargement en cours...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>Chargement terrain</source>
        <translation>Loading terrain</translation>
    </message>
    <message>
        <source>Activer OL de </source>
        <translation>Enable the LO of </translation>
    </message>
    <message>
        <source> MHz et transposer frequence ?</source>
        <translation> MHz and shift the frequencies?</translation>
    </message>
    <message>
        <source>Analyse des SDR locaux disponibles</source>
        <translation>Looking for local SDRs</translation>
    </message>
    <message>
        <source>Recherche des SDR distants</source>
        <translation>Looking for remote SDRs</translation>
    </message>
</context>
</TS>
