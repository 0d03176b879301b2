<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>DemUI</name>
    <message>
        <source>Langue :</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Horaires :</source>
        <translation>Schedule:</translation>
    </message>
    <message>
        <source>Vue OpenStreetMap</source>
        <translation>OpenStreetMap view</translation>
    </message>
    <message>
        <source>Orientation de l&apos;antenne</source>
        <translation>Antenna bearing</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Bearing</translation>
    </message>
    <message>
        <source>Controler l&apos;orientation de l&apos;antenne</source>
        <translation>Control the antenna bearing</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Niveau de zoom de la carte</source>
        <translation>Zoom level of the map</translation>
    </message>
    <message>
        <source>Filtre &apos;balises&apos; :</source>
        <translation>&apos;Beacons&apos; filter:</translation>
    </message>
    <message>
        <source>Par frequence</source>
        <translation>By frequency</translation>
    </message>
    <message>
        <source>Afficher/Cacher les objets en fonction de la frequence recue</source>
        <translation>Show/hide the objects by the frequency received</translation>
    </message>
    <message>
        <source>Par bande</source>
        <translation>By band</translation>
    </message>
    <message>
        <source>Afficher/Cacher les objets en fonction de la bande choisie</source>
        <translation>Show/hide the objects by the band chosen</translation>
    </message>
    <message>
        <source>Profil du terrain face a l&apos;antenne</source>
        <translation>Terrain profile in front of the antenna</translation>
    </message>
</context>
<context>
    <name>Param</name>
    <message>
        <source> Entree audio:</source>
        <translation> Audio input:</translation>
    </message>
    <message>
        <source> Sortie audio:</source>
        <translation> Audio output:</translation>
    </message>
</context>
</TS>
