// The privacy policy and the terms of service, shipped with the page in both languages
// (nothing is fetched to show them).

export interface LegalSection {
  heading: string;
  body: readonly string[];
}

export interface LegalDocument {
  title: string;
  /** The revision date, "yyyy-mm-dd". */
  updated: string;
  intro: string;
  sections: readonly LegalSection[];
}

export type LegalDocumentId = 'privacy' | 'terms';

const UPDATED = '2026-12-15';

const es: Readonly<Record<LegalDocumentId, LegalDocument>> = {
  privacy: {
    title: 'Política de privacidad',
    updated: UPDATED,
    intro:
      'Pelmora es un programa de correo que corre en tu computadora. No tiene cuentas propias ni servidores que guarden tu correo: lo que Pelmora sabe de vos está en tu equipo. Esta política cuenta qué se guarda, dónde, y con quién habla el programa.',
    sections: [
      {
        heading: 'Qué se guarda y dónde',
        body: [
          'Pelmora guarda una copia local de tu correo, tus contactos, tu calendario, tus reglas, cajas, sellos, firmas, plantillas y ajustes en una base de datos dentro de la carpeta de datos de la aplicación de tu usuario.',
          'Los adjuntos que abrís o guardás pasan por una carpeta de caché en esa misma carpeta; podés vaciarla desde Ajustes › Datos.',
        ],
      },
      {
        heading: 'Claves, permisos y PIN',
        body: [
          'Las claves de tus buzones y los permisos de Google o Microsoft se guardan en el almacén de credenciales del sistema operativo, nunca en la base de datos ni en archivos de texto.',
          'Si ponés un PIN, se guarda sólo una huella del PIN con sal (PBKDF2 con SHA-256); el PIN en sí no se escribe en ningún lado.',
        ],
      },
      {
        heading: 'Con quién se conecta Pelmora',
        body: [
          'Para recibir y mandar correo, Pelmora se conecta sólo con los servidores de entrada y salida que vos configurás, y con Google o Microsoft cuando iniciás sesión con ellos en el navegador.',
          'Esas conexiones llevan tu usuario y tu clave o permiso al servidor que corresponde y a ningún otro.',
        ],
      },
      {
        heading: 'Servicios que se usan sólo si los activás',
        body: [
          'Feriados: al elegir un país, se pide la lista de feriados públicos de ese país y año a un servicio público de feriados. Clima: con el clima encendido, se piden los pronósticos del lugar elegido al servicio meteorológico público de Noruega (api.met.no).',
          'Actualizaciones: con la búsqueda automática encendida, Pelmora pregunta al servidor de actualizaciones de Pelmora si hay una versión nueva. Ninguno de estos pedidos lleva tu correo ni datos de tus cuentas.',
        ],
      },
      {
        heading: 'Análisis de adjuntos',
        body: [
          'Los adjuntos se revisan con los analizadores instalados en tu equipo (el antivirus del sistema o un servicio ClamAV local).',
          'Si configurás un servicio de reputación en línea, se le manda sólo la huella SHA-256 del archivo, nunca el archivo; la clave de ese servicio queda en el almacén de credenciales.',
        ],
      },
      {
        heading: 'Imágenes remotas y rastreadores',
        body: [
          'Las imágenes y contenidos remotos de un correo HTML no se cargan hasta que vos lo permitís para ese correo; así el remitente no se entera de que lo abriste.',
          'Pelmora cuenta los rastreadores que bloqueó y te los muestra en el sobre.',
        ],
      },
      {
        heading: 'Lo que Pelmora no hace',
        body: ['No manda estadísticas de uso, no muestra publicidad, no analiza tu correo fuera de tu equipo y no vende ni comparte datos con nadie.'],
      },
      {
        heading: 'Tus datos, tus decisiones',
        body: [
          'Podés exportar tu correo, hacer y restaurar copias de seguridad, y empezar de cero desde Ajustes › Datos; al quitar una cuenta se olvida también su clave.',
          'Por cualquier consulta sobre esta política, escribí a soporte@pelmora.app.',
        ],
      },
    ],
  },
  terms: {
    title: 'Condiciones de uso',
    updated: UPDATED,
    intro: 'Estas condiciones rigen el uso de Pelmora, el programa de correo de escritorio. Al usarlo, las aceptás.',
    sections: [
      {
        heading: 'Qué es Pelmora',
        body: ['Pelmora es un cliente de correo, calendario y contactos que corre en tu computadora y trabaja sobre los buzones que vos le configurás.'],
      },
      {
        heading: 'Tus cuentas',
        body: [
          'Sólo podés agregar buzones que tenés derecho a usar. Las condiciones de tu proveedor de correo siguen valiendo para todo lo que hagas con ese buzón desde Pelmora.',
        ],
      },
      {
        heading: 'Uso aceptable',
        body: [
          'No uses Pelmora para mandar correo no deseado en masa, suplantar a otras personas, distribuir programas dañinos ni violar la ley o los derechos de otros.',
        ],
      },
      {
        heading: 'Tu contenido',
        body: [
          'Tu correo, tus contactos y tus archivos son tuyos. Pelmora no reclama ningún derecho sobre ellos y no los recibe: quedan en tu equipo y en tus servidores.',
        ],
      },
      {
        heading: 'Copias de seguridad',
        body: [
          'Pelmora guarda una copia local y ofrece copias de seguridad, pero no reemplaza a las copias que haga tu proveedor. Te recomendamos hacer copias de seguridad con regularidad.',
        ],
      },
      {
        heading: 'Actualizaciones',
        body: [
          'Las actualizaciones llegan firmadas y Pelmora instala sólo las que llevan la firma de esta aplicación. Podés pedir que se haga una copia de seguridad antes de cada una.',
        ],
      },
      {
        heading: 'Sin garantías',
        body: [
          'Pelmora se ofrece tal como es. En la medida en que la ley lo permita, no se garantiza que funcione sin errores ni se responde por pérdidas de datos o daños que surjan de su uso.',
        ],
      },
      {
        heading: 'Cambios y contacto',
        body: ['Si estas condiciones cambian, la versión nueva aparece acá con su fecha. Por cualquier consulta, escribí a soporte@pelmora.app.'],
      },
    ],
  },
};

const en: Readonly<Record<LegalDocumentId, LegalDocument>> = {
  privacy: {
    title: 'Privacy policy',
    updated: UPDATED,
    intro:
      'Pelmora is a mail program that runs on your computer. It has no accounts of its own and no servers that keep your mail: what Pelmora knows about you stays on your machine. This policy says what is kept, where, and whom the program talks to.',
    sections: [
      {
        heading: 'What is kept and where',
        body: [
          "Pelmora keeps a local copy of your mail, contacts, calendar, rules, boxes, stamps, signatures, templates and settings in a database inside your user's application data folder.",
          'Attachments you open or save go through a cache folder in that same folder; you can empty it from Settings › Data.',
        ],
      },
      {
        heading: 'Passwords, permissions and PIN',
        body: [
          "Your mailbox passwords and your Google or Microsoft permissions are kept in the operating system's credential store, never in the database or in text files.",
          'If you set a PIN, only a salted fingerprint of it is kept (PBKDF2 with SHA-256); the PIN itself is written nowhere.',
        ],
      },
      {
        heading: 'Whom Pelmora connects to',
        body: [
          'To receive and send mail, Pelmora connects only to the incoming and outgoing servers you set up, and to Google or Microsoft when you sign in with them in the browser.',
          'Those connections carry your user name and password or permission to the server it belongs to and to no other.',
        ],
      },
      {
        heading: 'Services used only when you turn them on',
        body: [
          "Holidays: when you choose a country, the list of that country's public holidays for the year is asked from a public holidays service. Weather: with the weather on, forecasts for the chosen place are asked from the Norwegian public weather service (api.met.no).",
          "Updates: with automatic checks on, Pelmora asks Pelmora's update server whether there is a new version. None of these requests carries your mail or anything about your accounts.",
        ],
      },
      {
        heading: 'Attachment scanning',
        body: [
          "Attachments are checked with the scanners installed on your computer (the system's antivirus or a local ClamAV service).",
          "If you set up an online reputation service, it is sent only the file's SHA-256 fingerprint, never the file; that service's key stays in the credential store.",
        ],
      },
      {
        heading: 'Remote pictures and trackers',
        body: [
          'Pictures and remote content of an HTML mail do not load until you allow them for that mail, so the sender does not learn that you opened it.',
          'Pelmora counts the trackers it blocked and shows them on the envelope.',
        ],
      },
      {
        heading: 'What Pelmora does not do',
        body: ['It sends no usage statistics, shows no advertising, analyses none of your mail outside your computer, and sells or shares data with nobody.'],
      },
      {
        heading: 'Your data, your choices',
        body: [
          'You can export your mail, make and restore backups, and start over from Settings › Data; removing an account also forgets its password.',
          'For any question about this policy, write to soporte@pelmora.app.',
        ],
      },
    ],
  },
  terms: {
    title: 'Terms of service',
    updated: UPDATED,
    intro: 'These terms govern the use of Pelmora, the desktop mail program. By using it, you accept them.',
    sections: [
      {
        heading: 'What Pelmora is',
        body: ['Pelmora is a mail, calendar and contacts client that runs on your computer and works on the mailboxes you set up in it.'],
      },
      {
        heading: 'Your accounts',
        body: ["Add only mailboxes you are entitled to use. Your mail provider's terms still apply to everything you do with that mailbox from Pelmora."],
      },
      {
        heading: 'Acceptable use',
        body: ["Do not use Pelmora to send unsolicited bulk mail, impersonate others, spread harmful software, or break the law or other people's rights."],
      },
      {
        heading: 'Your content',
        body: [
          'Your mail, contacts and files are yours. Pelmora claims no rights over them and does not receive them: they stay on your computer and your servers.',
        ],
      },
      {
        heading: 'Backups',
        body: ["Pelmora keeps a local copy and offers backups, but it does not replace your provider's own copies. We recommend making backups regularly."],
      },
      {
        heading: 'Updates',
        body: [
          "Updates arrive signed, and Pelmora installs only those that carry this application's signature. You can ask for a backup to be made before each one.",
        ],
      },
      {
        heading: 'No warranty',
        body: [
          'Pelmora is offered as is. To the extent the law allows, there is no warranty that it works without errors and no liability for data loss or damage arising from its use.',
        ],
      },
      {
        heading: 'Changes and contact',
        body: ['If these terms change, the new version appears here with its date. For any question, write to soporte@pelmora.app.'],
      },
    ],
  },
};

/** The documents of a language; any language but Spanish reads the English ones. */
export function legalDocuments(language: string): Readonly<Record<LegalDocumentId, LegalDocument>> {
  return language === 'es' ? es : en;
}
