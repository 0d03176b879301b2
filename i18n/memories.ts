<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>MemoryManagementWindow</name>
    <message>
        <source>Ajouter fréquence courante</source>
        <translation>Add current frequency</translation>
    </message>
    <message>
        <source>Supprimer mémoire courante</source>
        <translation>Delete current memory</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>La modification de la memoire %1 MHz n&apos;a pas pu etre enregistree dans la base personnelle.</source>
        <translation>The change to the memory %1 MHz could not be saved in the personal database.</translation>
    </message>
    <message>
        <source>La memoire %1 MHz n&apos;a pas pu etre enregistree dans la base personnelle.</source>
        <translation>The memory %1 MHz could not be saved in the personal database.</translation>
    </message>
    <message>
        <source>La memoire %1 MHz n&apos;a pas pu etre supprimee de la base personnelle.</source>
        <translation>The memory %1 MHz could not be deleted from the personal database.</translation>
    </message>
    <message>
        <source>La frequence %1 MHz est hors de portee du recepteur : la memoire n&apos;est pas enregistree.</source>
        <translation>The frequency %1 MHz is beyond the receiver&apos;s reach: the memory is not stored.</translation>
    </message>
</context>
<context>
    <name>MemoryTableModel</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Frequence</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Callsign</source>
        <translation>Callsign</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Commentaire</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Supprimer cette mémoire ?</source>
        <translation>Delete this memory?</translation>
    </message>
</context>
</TS>
