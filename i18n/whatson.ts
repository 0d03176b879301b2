<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>WhatsonPlugin</name>
    <message>
        <source>WHATSON</source>
        <translation>WHATSON</translation>
    </message>
    <message>
        <source>Modulation :</source>
        <translation>Modulation:</translation>
    </message>
    <message>
        <source>Langue :</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Site TX :</source>
        <translation>TX site:</translation>
    </message>
    <message>
        <source>Puissance :</source>
        <translation>Power:</translation>
    </message>
    <message>
        <source>Horaires :</source>
        <translation>Schedule:</translation>
    </message>
    <message>
        <source>Latitude :</source>
        <translation>Latitude:</translation>
    </message>
    <message>
        <source>Longitude :</source>
        <translation>Longitude:</translation>
    </message>
</context>
</TS>
