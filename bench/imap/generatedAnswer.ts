// A `mail_imap_sync` answer made up in memory, for timing the page's merge and save
// where the local Dovecot sync cannot run: INBOX messages of two to six paragraphs of
// 30-120 words, every 7th with an HTML alternative, every 10th with an attachment.
import type { ImapMessage, ImapSyncResult } from "../../ui/model/serverRecords";

const words = [
  "factura",
  "reunión",
  "viaje",
  "presupuesto",
  "informe",
  "pedido",
  "entrega",
  "contrato",
  "revisión",
  "agenda",
  "cliente",
  "propuesta",
];

/** A small seeded generator, so every run times the same mailbox. */
export function rng(seed: number) {
  let s = seed >>> 0;
  return () => (s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 2 ** 32;
}

/** `n` words drawn from the bench's vocabulary. */
export const sentence = (r: () => number, n: number) =>
  Array.from({ length: n }, () => words[Math.floor(r() * words.length)]).join(
    " ",
  );

export function generatedAnswer(
  count: number,
  uidValidity: number,
): ImapSyncResult {
  const r = rng(count * 7 + 1);
  const messages: ImapMessage[] = [];
  // The cursor stands on UID 1, so the answer starts at 2.
  for (let uid = 2; uid < count + 2; uid++) {
    const paragraphs = Array.from(
      { length: 2 + Math.floor(r() * 5) },
      () => `${sentence(r, 30 + Math.floor(r() * 90))}.`,
    );
    const text = paragraphs.join("\n\n");
    const subject = `${sentence(r, 4)} ${uid}`;
    messages.push({
      folder: "INBOX",
      uid,
      uidValidity,
      flags: uid % 3 === 0 ? ["\\Seen"] : [],
      size: text.length + 600,
      parsed: {
        messageId: `gen${uid}@bench.test`,
        references: uid % 5 === 0 ? [`gen${uid - 1}@bench.test`] : [],
        subject,
        from: [
          {
            name: `Remitente ${uid % 300}`,
            email: `from${uid % 300}@bench.test`,
          },
        ],
        to: [{ name: null, email: "me@bench.test" }],
        cc: [],
        replyTo: [],
        date: new Date(Date.UTC(2026, 0, 1) + uid * 60_000).toUTCString(),
        text,
        html:
          uid % 7 === 0
            ? `<html><body>${paragraphs.map((p) => `<p>${p}</p>`).join("")}</body></html>`
            : null,
        preview: text.slice(0, 200),
        attachments:
          uid % 10 === 0
            ? [
                {
                  name: `informe-${uid}.pdf`,
                  mime: "application/pdf",
                  size: 30_000,
                },
              ]
            : [],
      },
    });
  }
  return {
    folders: [
      {
        name: "INBOX",
        uidValidity,
        uids: [1, ...messages.map((m) => m.uid)],
        messages,
      },
    ],
  };
}
