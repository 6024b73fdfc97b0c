import { normalizeMailbox } from '../model/mailbox';
import { samplePeople, sampleTemplates } from './people';
import { countRemotePictures, newsletterHtml, sampleDispatch, sampleMailbox, sampleThreadKey, seededRandom } from './sample';

const anchor = new Date(2026, 2, 18, 10, 30);

describe('the sample mailbox', () => {
  it('is the same for the same anchor and keeps its cast when the anchor moves a week', () => {
    expect(JSON.stringify(sampleMailbox({ anchor }))).toBe(JSON.stringify(sampleMailbox({ anchor })));
    const later = sampleMailbox({ anchor: new Date(anchor.getTime() + 7 * 86_400_000) });
    const now = sampleMailbox({ anchor });
    const generated = (m: typeof now) =>
      m.messages
        .filter((x) => /^msg-\d{4}$/.test(x.id))
        .sort((a, b) => a.id.localeCompare(b.id))
        .map((x) => `${x.from.email}|${x.subject}`);
    expect(generated(later)).toEqual(generated(now));
  });

  it('holds the fixed parts', () => {
    const m = sampleMailbox({ anchor });
    expect(m.accounts.map((a) => [a.id, a.provider, a.color])).toEqual([
      ['acc-personal', 'gmail', '#b5322c'],
      ['acc-work', 'imap', '#2c4fd6'],
      ['acc-projects', 'imap', '#187f74'],
    ]);
    expect(m.accounts[2].fromName).toBe('Pelmora');
    expect(m.contacts).toHaveLength(27);
    expect(m.labels.map((l) => l.id)).toEqual(['lab-invoices', 'lab-clients', 'lab-travel', 'lab-urgent', 'lab-design']);
    expect(m.bundles.map((b) => b.id)).toEqual(['bun-news', 'bun-invoices', 'bun-travel', 'bun-orders', 'bun-social']);
    expect(m.rules.map((r) => [r.id, r.enabled])).toEqual([
      ['rule-1', true],
      ['rule-2', true],
      ['rule-3', true],
      ['rule-4', false],
      ['rule-5', false],
    ]);
    expect(m.boxes?.map((b) => b.id)).toEqual(['box-1', 'box-2']);
    for (const id of ['msg-invite-planning', 'msg-amenaza', 'msg-firmado', 'msg-firma-rota', 'msg-cifrado']) {
      expect(m.messages.some((x) => x.id === id)).toBe(true);
    }
    expect(m.messages.filter((x) => x.folder === 'outbox').map((x) => x.id)).toEqual([
      'msg-scheduled-presupuesto-2026-03-19',
      'msg-scheduled-resumen-2026-03-21',
    ]);
  });

  it('dates nothing after the anchor, sorts newest first, and has mail for today', () => {
    const m = sampleMailbox({ anchor });
    const generated = m.messages.filter((x) => x.folder !== 'outbox');
    expect(generated.every((x) => new Date(x.date) <= anchor)).toBe(true);
    const dates = m.messages.map((x) => x.date);
    expect(dates).toEqual([...dates].sort().reverse());
    expect(m.messages.some((x) => x.folder === 'inbox' && new Date(x.date) >= new Date(2026, 2, 18))).toBe(true);
  });

  it('keeps the couplings the rules rely on', () => {
    const people = samplePeople;
    expect(people).toHaveLength(27);
    expect(people.filter((p) => p.prefer !== undefined)).toHaveLength(10);
    expect(people.filter((p) => p.replyTo)).toHaveLength(4);
    const all = Object.values(sampleTemplates).flat();
    expect(all).toHaveLength(27);
    expect(all.flatMap((t) => t.attachments ?? [])).toHaveLength(16);
    expect(sampleTemplates.billing.some((t) => t.subject.startsWith('Factura'))).toBe(true);
    expect(sampleTemplates.alert.some((t) => t.subject.includes('Run failed'))).toBe(true);
    expect(people.some((p) => p.category === 'spam' && p.address.includes('promo'))).toBe(true);
  });

  it('files messages in boxes, stamps spam and gives invitations to meeting subjects only', () => {
    const m = sampleMailbox({ anchor });
    const boxed = m.messages.filter((x) => x.boxId);
    expect(boxed.length).toBeGreaterThan(0);
    expect(boxed.every((x) => x.folder === 'box')).toBe(true);
    const spam = m.messages.filter((x) => x.from.email.includes('promo') || x.from.email.includes('premioseguro'));
    expect(spam.every((x) => x.stamps?.includes('stamp-spam') && x.labels.length === 0)).toBe(true);
    const invited = m.messages.filter((x) => x.invite && x.id.startsWith('msg-0'));
    expect(invited.every((x) => /reunión|sprint|revisamos/i.test(x.subject))).toBe(true);
    const tomorrow = new Date(2026, 2, 19);
    expect(invited.every((x) => new Date(x.invite!.start) >= tomorrow)).toBe(true);
    expect(normalizeMailbox(m).boxes.every((b) => b.seenAt !== '')).toBe(true);
  });

  it('has events sorted by start and one for tomorrow', () => {
    const m = sampleMailbox({ anchor });
    const starts = m.events.map((e) => e.start);
    expect(starts).toEqual([...starts].sort());
    expect(m.events.some((e) => new Date(e.start).toDateString() === new Date(2026, 2, 19).toDateString())).toBe(true);
  });
});

describe('sample building blocks', () => {
  it('draw the published mulberry32 sequence', () => {
    const r = seededRandom(1);
    expect([r(), r()].map((x) => x.toFixed(8))).toEqual(['0.62707394', '0.00273572']);
  });

  it.each([
    ['Re: Hola', 'hola'],
    ['FW : Hola ', 'hola'],
    ['RV:Re: Hola', 're: hola'],
    ['Reunión: x', 'reunión: x'],
  ])('thread key of %j is %j', (subject, key) => {
    expect(sampleThreadKey(subject)).toBe(key);
  });

  it('count the two remote pictures of a newsletter and escape its text', () => {
    const html = newsletterHtml('msg-1', ['a < b & c']);
    expect(countRemotePictures(html)).toBe(2);
    expect(html).toContain('a &lt; b &amp; c');
  });

  it('give no dispatch to unread or newsletter messages', () => {
    expect(sampleDispatch({ id: 'x', unread: true, isNewsletter: false })).toBeUndefined();
    expect(sampleDispatch({ id: 'x', unread: false, isNewsletter: true })).toBeUndefined();
  });
});
