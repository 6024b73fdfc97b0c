// The sample's cast and words: who writes, what they write about, what the calendar holds.
import type { AttachmentKind, Priority } from '../model/types';

export type Category = 'work' | 'client' | 'newsletter' | 'billing' | 'travel' | 'order' | 'social' | 'alert' | 'family' | 'spam';
export type SampleAccountId = 'acc-personal' | 'acc-work' | 'acc-projects';

export interface SampleCorrespondent {
  name: string;
  address: string;
  category: Category;
  account: SampleAccountId;
  prefer?: number;
  replyTo?: { name: string; address: string };
}

export const owner = { name: 'Lucía Herrera', workAddress: 'lucia@estudiosur.example' };

export const sampleAccountData = [
  { id: 'acc-personal', provider: 'gmail', color: '#b5322c', name: 'Personal', email: 'lucia.herrera@correo.example', fromName: owner.name },
  { id: 'acc-work', provider: 'imap', color: '#2c4fd6', name: 'Estudio Sur', email: owner.workAddress, fromName: owner.name },
  { id: 'acc-projects', provider: 'imap', color: '#187f74', name: 'Proyectos', email: 'proyectos@pelmora.example', fromName: 'Pelmora' },
] as const;

export const newsletterDomain = 'envios.boletinera.example';

export const samplePeople: readonly SampleCorrespondent[] = [
  { name: 'Martín Ocampo', address: 'martin.ocampo@estudiosur.example', category: 'work', account: 'acc-work', prefer: 0 },
  { name: 'Sofía Benítez', address: 'sofia.benitez@estudiosur.example', category: 'work', account: 'acc-work' },
  { name: 'Diego Ferreyra', address: 'diego.ferreyra@estudiosur.example', category: 'work', account: 'acc-work', prefer: 2 },
  { name: 'Carla Ruiz', address: 'carla.ruiz@estudiosur.example', category: 'work', account: 'acc-work' },
  {
    name: 'Julián Paz',
    address: 'julian@ferreteriapaz.example',
    category: 'client',
    account: 'acc-work',
    prefer: 0,
    replyTo: { name: 'Compras Ferretería Paz', address: 'compras@ferreteriapaz.example' },
  },
  { name: 'Valeria Soto', address: 'valeria.soto@lumen.example', category: 'client', account: 'acc-work' },
  { name: 'Ramiro Quiroga', address: 'rquiroga@andinatextil.example', category: 'client', account: 'acc-work' },
  { name: 'Diario del Diseño', address: `novedades@${newsletterDomain}`, category: 'newsletter', account: 'acc-personal', prefer: 0 },
  { name: 'Club de Lectura', address: `club@${newsletterDomain}`, category: 'newsletter', account: 'acc-personal' },
  { name: 'Cocina de Barrio', address: 'recetas@cocinadebarrio.example', category: 'newsletter', account: 'acc-personal' },
  { name: 'Tipos Móviles', address: `hola@${newsletterDomain}`, category: 'newsletter', account: 'acc-personal' },
  { name: 'Luz del Sur', address: 'facturas@luzdelsur.example', category: 'billing', account: 'acc-personal', prefer: 0 },
  {
    name: 'Nube Hosting',
    address: 'cobranzas@nubehosting.example',
    category: 'billing',
    account: 'acc-projects',
    prefer: 1,
    replyTo: { name: 'Soporte Nube', address: 'soporte@nubehosting.example' },
  },
  { name: 'Contaduría Gómez', address: 'estudio@contagomez.example', category: 'billing', account: 'acc-projects' },
  { name: 'Aerolíneas del Plata', address: 'reservas@aeroplata.example', category: 'travel', account: 'acc-personal' },
  { name: 'Hostería El Maitén', address: 'reservas@elmaiten.example', category: 'travel', account: 'acc-personal', prefer: 1 },
  { name: 'Librería Atlántida', address: 'pedidos@atlantida.example', category: 'order', account: 'acc-personal' },
  { name: 'Mercado Verde', address: 'envios@mercadoverde.example', category: 'order', account: 'acc-personal', prefer: 1 },
  { name: 'Red Vecinal', address: 'avisos@redvecinal.example', category: 'social', account: 'acc-personal' },
  { name: 'Integración continua', address: 'ci@pelmora.example', category: 'alert', account: 'acc-projects', prefer: 0 },
  { name: 'Monitor del estudio', address: 'monitor@estudiosur.example', category: 'alert', account: 'acc-work', prefer: 1 },
  { name: 'Banco Austral', address: 'alertas@bancoaustral.example', category: 'alert', account: 'acc-personal' },
  {
    name: 'Mamá',
    address: 'elena.herrera@correo.example',
    category: 'family',
    account: 'acc-personal',
    replyTo: { name: 'Elena Herrera', address: 'elena.h@correo.example' },
  },
  { name: 'Tomás Herrera', address: 'tomas.herrera@correo.example', category: 'family', account: 'acc-personal' },
  { name: 'Ofertas Increíbles', address: 'promo@ofertasya.example', category: 'spam', account: 'acc-personal' },
  {
    name: 'Premio Seguro',
    address: 'ganador@premioseguro.example',
    category: 'spam',
    account: 'acc-personal',
    replyTo: { name: 'Premios', address: 'cobro@premioseguro.example' },
  },
  { name: 'Farmacia Global', address: 'ventas@farmaglobal.example', category: 'spam', account: 'acc-personal' },
];

export interface SampleAttachmentTemplate {
  name: string;
  mime: string;
  size: number;
  kind: AttachmentKind;
  meta: string;
  preview?: string;
}

export interface SampleTemplate {
  subject: string;
  preview: string;
  body: string[];
  priority: Priority;
  attachments?: SampleAttachmentTemplate[];
}

const pdf = (name: string, size: number, pages: number): SampleAttachmentTemplate => ({
  name,
  mime: 'application/pdf',
  size,
  kind: 'pdf',
  meta: `${pages} págs.`,
});
const png = (name: string, size: number, w: number, h: number): SampleAttachmentTemplate => ({
  name,
  mime: 'image/png',
  size,
  kind: 'image',
  meta: `${w} × ${h}`,
});

export const sampleTemplates: Readonly<Record<Category, readonly SampleTemplate[]>> = {
  work: [
    {
      subject: 'Reunión de planificación del trimestre',
      preview: 'Armé un borrador de temario para el jueves.',
      body: ['Hola Lucía,', 'Armé un borrador de temario para la reunión del jueves. Sumá lo que falte.', 'Gracias, Martín'],
      priority: 'normal',
      attachments: [pdf('temario-trimestre.pdf', 184_320, 3)],
    },
    {
      subject: 'Cierre del sprint 14',
      preview: 'Quedaron dos tarjetas abiertas, las pasamos al próximo.',
      body: ['Buenas,', 'Quedaron dos tarjetas abiertas: las pasamos al sprint que viene.', 'Saludos'],
      priority: 'normal',
    },
    {
      subject: 'Nuevo diseño de la portada',
      preview: 'Te paso las dos variantes que quedaron.',
      body: ['Lucía,', 'Te paso las dos variantes de la portada que quedaron en pie.', '¿Cuál te gusta más?'],
      priority: 'high',
      attachments: [
        png('portada-a.png', 812_544, 1440, 900),
        png('portada-b.png', 790_112, 1440, 900),
        { name: 'portada.fig', mime: 'application/octet-stream', size: 2_411_520, kind: 'other', meta: 'Figma' },
      ],
    },
    {
      subject: '¿Revisamos el presupuesto?',
      preview: 'Hay un par de números que no me cierran.',
      body: ['Hola,', 'Hay un par de números del presupuesto que no me cierran. ¿Lo revisamos juntos?'],
      priority: 'normal',
    },
  ],
  client: [
    {
      subject: 'Urgente: el sitio no carga',
      preview: 'Desde esta mañana la tienda tira error.',
      body: ['Lucía, buen día.', 'Desde esta mañana la tienda tira un error al pagar. ¿Lo pueden mirar?', 'Julián'],
      priority: 'urgent',
      attachments: [png('captura-error.png', 214_016, 1280, 720)],
    },
    {
      subject: 'Aprobación de la propuesta',
      preview: 'Leímos la propuesta y estamos de acuerdo.',
      body: ['Hola,', 'Leímos la propuesta y estamos de acuerdo con los plazos.', 'Valeria'],
      priority: 'high',
      attachments: [pdf('propuesta-firmada.pdf', 356_352, 6)],
    },
    {
      subject: 'Consulta por el catálogo',
      preview: '¿Se puede sumar una sección de ofertas?',
      body: ['Buenas tardes,', '¿Se puede sumar una sección de ofertas al catálogo?', 'Saludos, Ramiro'],
      priority: 'normal',
    },
  ],
  newsletter: [
    {
      subject: 'Cinco tipografías para este otoño',
      preview: 'Una selección de letras para acompañar los días cortos.',
      body: ['Una selección de letras para acompañar los días cortos.', 'Además: cómo combinar serif y palo seco sin miedo.'],
      priority: 'low',
    },
    {
      subject: 'El libro del mes',
      preview: 'Este mes leemos una novela corta y luminosa.',
      body: ['Este mes leemos una novela corta y luminosa.', 'Nos juntamos el último viernes, como siempre.'],
      priority: 'low',
    },
    {
      subject: 'Recetas para la semana',
      preview: 'Guiso de lentejas, tarta de zapallo y budín de naranja.',
      body: ['Guiso de lentejas, tarta de zapallo y budín de naranja.', 'Todo con lo que hay en la alacena.'],
      priority: 'low',
      attachments: [png('budin.png', 402_944, 800, 600)],
    },
  ],
  billing: [
    {
      subject: 'Factura de luz de este mes',
      preview: 'Tu factura ya está disponible.',
      body: ['Hola Lucía,', 'Tu factura ya está disponible. Vence el día 20.'],
      priority: 'normal',
      attachments: [pdf('factura-luz.pdf', 98_304, 2)],
    },
    {
      subject: 'Renovación del plan de alojamiento',
      preview: 'Tu plan se renueva en siete días.',
      body: ['Hola,', 'Tu plan de alojamiento se renueva en siete días con el medio de pago guardado.'],
      priority: 'normal',
      attachments: [pdf('renovacion-plan.pdf', 76_800, 1)],
    },
    {
      subject: 'Balance del trimestre',
      preview: 'Adjunto el balance para que lo revises.',
      body: ['Lucía,', 'Te adjunto el balance del trimestre para que lo revises antes del viernes.'],
      priority: 'high',
      attachments: [
        { name: 'balance.xlsx', mime: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', size: 51_200, kind: 'sheet', meta: '4 hojas' },
      ],
    },
  ],
  travel: [
    {
      subject: 'Tu vuelo a Bariloche',
      preview: 'Ya podés hacer el check-in.',
      body: ['Hola Lucía,', 'Ya podés hacer el check-in de tu vuelo.'],
      priority: 'normal',
      attachments: [pdf('pase-de-abordar.pdf', 64_512, 1)],
    },
    {
      subject: 'Confirmación de la reserva',
      preview: 'Te esperamos el viernes a partir de las 14.',
      body: ['¡Hola!', 'Confirmamos tu reserva. Te esperamos el viernes a partir de las 14.'],
      priority: 'normal',
    },
  ],
  order: [
    {
      subject: 'Tu pedido está en camino',
      preview: 'El paquete salió hoy del depósito.',
      body: ['¡Buenas noticias!', 'Tu pedido salió hoy del depósito.'],
      priority: 'normal',
    },
    {
      subject: 'Recibimos tu pedido',
      preview: 'Gracias por tu compra.',
      body: ['Gracias por tu compra.', 'Te avisamos cuando salga.'],
      priority: 'low',
      attachments: [pdf('comprobante.pdf', 40_960, 1)],
    },
  ],
  social: [
    {
      subject: 'Feria del barrio el domingo',
      preview: 'Traé algo para compartir.',
      body: ['Vecinos:', 'El domingo hacemos la feria en la plaza. Traé algo para compartir.'],
      priority: 'low',
      attachments: [png('afiche-feria.png', 522_240, 1080, 1350)],
    },
  ],
  alert: [
    {
      subject: 'Run failed: main (compilación 812)',
      preview: 'Fallaron 3 pruebas en la rama principal.',
      body: ['La compilación 812 de main falló.', 'Fallaron 3 pruebas del paquete de sincronización.'],
      priority: 'high',
    },
    {
      subject: 'Espacio en disco del servidor al 92 %',
      preview: 'El volumen de respaldos se está llenando.',
      body: ['El volumen de respaldos está al 92 %.', 'Conviene liberar espacio antes del fin de semana.'],
      priority: 'urgent',
    },
    {
      subject: 'Nuevo ingreso a tu cuenta',
      preview: 'Detectamos un ingreso desde un equipo nuevo.',
      body: ['Detectamos un ingreso a tu cuenta desde un equipo nuevo.', 'Si fuiste vos, no hace falta hacer nada.'],
      priority: 'high',
      attachments: [{ name: 'nota-de-voz.m4a', mime: 'audio/mp4', size: 348_160, kind: 'audio', meta: '0:42' }],
    },
  ],
  family: [
    {
      subject: 'Almuerzo del domingo',
      preview: '¿Vienen a casa? Hago pastas.',
      body: ['Hija,', '¿Vienen el domingo? Hago pastas.', 'Besos'],
      priority: 'normal',
    },
    {
      subject: 'Fotos del cumple',
      preview: 'Te mando las fotos que sacó la tía.',
      body: ['Te mando las fotos que sacó la tía.'],
      priority: 'low',
      attachments: [png('cumple-1.png', 1_048_576, 1600, 1200), png('cumple-2.png', 987_136, 1600, 1200)],
    },
    {
      subject: '¿Me ayudás con la computadora?',
      preview: 'No me anda el correo otra vez.',
      body: ['Lu,', 'No me anda el correo otra vez. ¿Pasás el sábado?'],
      priority: 'normal',
    },
  ],
  spam: [
    {
      subject: '¡Ganaste un viaje al Caribe!',
      preview: 'Reclamá tu premio antes de que venza.',
      body: ['¡Felicitaciones!', 'Reclamá tu premio antes de que venza.'],
      priority: 'low',
    },
    {
      subject: 'Descuentos del 90 % solo por hoy',
      preview: 'No te lo pierdas.',
      body: ['No te lo pierdas: descuentos del 90 % solo por hoy.'],
      priority: 'low',
    },
    { subject: 'Tu cuenta será suspendida', preview: 'Confirmá tus datos ahora.', body: ['Confirmá tus datos para evitar la suspensión.'], priority: 'low' },
  ],
};

export interface SampleEventTemplate {
  title: string;
  tint: string;
  hour: number;
  duration: number;
}

export const sampleEventTemplates: readonly SampleEventTemplate[] = [
  { title: 'Daily del equipo', tint: 'var(--airmail)', hour: 9, duration: 1 },
  { title: 'Revisión de diseño', tint: 'var(--wax)', hour: 11, duration: 2 },
  { title: 'Taller con el cliente', tint: 'var(--brass)', hour: 14, duration: 3 },
  { title: 'Entrevista para el puesto de frontend', tint: '#7c5cd6', hour: 16, duration: 1 },
  { title: 'Café con Sofía', tint: 'var(--brass)', hour: 10, duration: 1 },
  { title: 'Sincronización de producto', tint: 'var(--airmail)', hour: 15, duration: 2 },
  { title: 'Gimnasio', tint: '#7c5cd6', hour: 19, duration: 1 },
  { title: 'Almuerzo con proveedores', tint: 'var(--wax)', hour: 13, duration: 2 },
];
