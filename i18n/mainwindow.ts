<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>DemodWindow</name>
    <message>
        <source>Fermer</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>FrontPanel</name>
    <message>
        <source>Le recepteur %1 n&apos;a pas pu etre demarre : la reception est coupee.</source>
        <translation>The receiver %1 could not be started: reception is off.</translation>
    </message>
    <message>
        <source>Le serveur %1 n&apos;offre pas de session : chat, spots et indicateurs indisponibles</source>
        <translation>The server %1 offers no session: chat, spots and indicators are unavailable</translation>
    </message>
    <message>
        <source>Bandes</source>
        <translation>Bands</translation>
    </message>
    <message>
        <source>Gestion des memoires</source>
        <translation>Manage memories</translation>
    </message>
    <message>
        <source>Spot</source>
        <translation>Spot</translation>
    </message>
    <message>
        <source>Affichage niveau recu en dB</source>
        <translation>Received level in dB</translation>
    </message>
    <message>
        <source>Replay audio 2 secondes</source>
        <translation>Replay the last 2 seconds of audio</translation>
    </message>
    <message>
        <source>Replay audio 4 secondes</source>
        <translation>Replay the last 4 seconds of audio</translation>
    </message>
    <message>
        <source>Affichage heure TU</source>
        <translation>UTC time</translation>
    </message>
    <message>
        <source>Signaux forts detectes</source>
        <translation>Strong signals detected</translation>
    </message>
    <message>
        <source>Cartographie et modele numerique du terrain</source>
        <translation>Map and digital terrain model</translation>
    </message>
    <message>
        <source>RX A</source>
        <translation>RX A</translation>
    </message>
    <message>
        <source>RX B</source>
        <translation>RX B</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Carte</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Indicateurs</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>timeDomain</source>
        <translation>Time domain</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Recepteurs</source>
        <translation>Receivers</translation>
    </message>
    <message>
        <source>Transferer QRG de RXA vers RXB</source>
        <translation>Copy the frequency of RXA to RXB</translation>
    </message>
    <message>
        <source>Transferer QRG de RXB vers RXA</source>
        <translation>Copy the frequency of RXB to RXA</translation>
    </message>
    <message>
        <source>Permuter QRG de RXA et RXB</source>
        <translation>Swap the frequencies of RXA and RXB</translation>
    </message>
    <message>
        <source>Enregisre RF</source>
        <translation>Record RF</translation>
    </message>
    <message>
        <source>Enregistrer donnees RF brutes</source>
        <translation>Record raw RF data</translation>
    </message>
    <message>
        <source>Lire RF</source>
        <translation>Play RF</translation>
    </message>
    <message>
        <source>Relire donnees RF brutes</source>
        <translation>Play back raw RF data</translation>
    </message>
    <message>
        <source>Calibrer RX</source>
        <translation>Calibrate RX</translation>
    </message>
    <message>
        <source>Balance A/B</source>
        <translation>Balance A/B</translation>
    </message>
    <message>
        <source>Balance audio entre RXA et RXB</source>
        <translation>Audio balance between RXA and RXB</translation>
    </message>
    <message>
        <source>Squelch A</source>
        <translation>Squelch A</translation>
    </message>
    <message>
        <source>Squelch RXA - reglage du niveau dB de blocage</source>
        <translation>Squelch RXA - the level in dB below which the audio is muted</translation>
    </message>
    <message>
        <source>Squelch B</source>
        <translation>Squelch B</translation>
    </message>
    <message>
        <source>Squelch RXB - reglage du niveau dB de blocage</source>
        <translation>Squelch RXB - the level in dB below which the audio is muted</translation>
    </message>
    <message>
        <source>SDR Gain</source>
        <translation>SDR Gain</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Volume general</source>
        <translation>Main volume</translation>
    </message>
    <message>
        <source>Mute Audio</source>
        <translation>Mute Audio</translation>
    </message>
    <message>
        <source>Suspendre sortie audio</source>
        <translation>Mute the audio output</translation>
    </message>
    <message>
        <source>Enregistre audio</source>
        <translation>Record audio</translation>
    </message>
    <message>
        <source>Enregistrer audio au format mp3</source>
        <translation>Record the audio as MP3</translation>
    </message>
    <message>
        <source>Nouvelle version disponible&lt;br/&gt;Rendez-vous sur </source>
        <translation>New version available&lt;br/&gt;Visit </translation>
    </message>
    <message>
        <source>Deverouiller le recepteur</source>
        <translation>Unlock the receiver</translation>
    </message>
    <message>
        <source>Verouiller le recepteur</source>
        <translation>Lock the receiver</translation>
    </message>
    <message>
        <source>Partager frequence</source>
        <translation>Share frequency</translation>
    </message>
    <message>
        <source>Nom:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Le serveur n&apos;a pas accepte la frequence : elle n&apos;est pas partagee.</source>
        <translation>The server did not accept the frequency: it is not shared.</translation>
    </message>
    <message>
        <source>Le nom est trop long : il a ete raccourci a %1 octets (%2).</source>
        <translation>The name is too long: it was shortened to %1 bytes (%2).</translation>
    </message>
    <message>
        <source>La connection avec le serveur Beamhost est interrompue</source>
        <translation>The connection with the Beamhost server is lost</translation>
    </message>
    <message>
        <source>Le flux du recepteur s&apos;est arrete : la reception est coupee.
Appuyez sur Marche pour la reprendre.</source>
        <translation>The receiver&apos;s stream stopped: reception is off.
Press Start to resume it.</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>La lecture s&apos;est arretee : l&apos;enregistrement est endommage ou illisible.
%1</source>
        <translation>Playback stopped: the recording is damaged or unreadable.
%1</translation>
    </message>
    <message>
        <source>Calibration RX - uniquement recepteurs locaux</source>
        <translation>RX calibration - local receivers only</translation>
    </message>
    <message>
        <source>Remote Spectrum</source>
        <translation>Remote Spectrum</translation>
    </message>
</context>
<context>
    <name>IQCorrectionWidget</name>
    <message>
        <source>Un enregistrement est en cours de lecture : l&apos;erreur de frequence se mesure sur la reception en direct. La frequence reelle n&apos;est pas prise en compte.</source>
        <translation>A recording is playing: the frequency error is measured on live reception. The real frequency is not taken into account.</translation>
    </message>
    <message>
        <source>Frequence relle</source>
        <translation>Real frequency</translation>
    </message>
    <message>
        <source>Frequence reelle</source>
        <translation>Real frequency</translation>
    </message>
    <message>
        <source>Gain I</source>
        <translation>I gain</translation>
    </message>
    <message>
        <source>Cross-Gain</source>
        <translation>Cross gain</translation>
    </message>
    <message>
        <source>Gain Q</source>
        <translation>Q gain</translation>
    </message>
    <message>
        <source>RAZ</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Sans correction</source>
        <translation>No correction</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Annuler les reglages</source>
        <translation>Cancel the settings</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Conserver les reglages</source>
        <translation>Keep the settings</translation>
    </message>
    <message>
        <source>Les reglages de calibration n&apos;ont pas pu etre enregistres dans %1.</source>
        <translation>The calibration settings could not be saved in %1.</translation>
    </message>
</context>
<context>
    <name>TimeDomain</name>
    <message>
        <source>Marche</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Visualisation:</source>
        <translation>View:</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>Enveloppe</source>
        <translation>Envelope</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>F. Ech.:</source>
        <translation>Sample rate:</translation>
    </message>
    <message>
        <source>Réactulisation:</source>
        <translation>Refresh:</translation>
    </message>
    <message>
        <source>Vitesse</source>
        <translation>Speed</translation>
    </message>
</context>
</TS>
