// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { polyfillDom } from '../components/renderViews';
import { I18nProvider } from '../i18n';
import { stampsFor } from '../model/boxes';
import { builtinStamps } from '../model/catalog';
import { mailboxWith, message, person } from '../model/testkit';
import type { Mailbox, Message, Stamp } from '../model/types';
import { OrganiseStoreContext } from '../organise/port';
import { testEnv } from '../store/testEnv';
import { toastLog } from '../store/port';
import { ViewStoreContext } from '../views/port';
import { LetterView } from './LetterView';

afterEach(cleanup);
beforeEach(() => {
  toastLog.length = 0;
});

const ruiz = person('facturas@ruiz.test', 'Estudio Contable Ruiz');
const own: Stamp[] = [
  { id: 'stamp-nameless', name: '', motif: 'motif-casa', builtin: false, enabled: true },
  { id: 'stamp-off', name: 'Archivo viejo', motif: 'oficial', builtin: false, enabled: false },
];

async function draw(letter: Message, mailbox: Mailbox) {
  polyfillDom();
  const t = testEnv(mailbox);
  await t.mail.getState().init();
  const shown = () => t.mail.getState().mailbox!.messages.find((m) => m.id === letter.id)!;
  const view = render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={t.mail}>
        <OrganiseStoreContext.Provider value={t.mail}>
          <LetterView message={shown()} variant="sheet" onClose={() => undefined} />
        </OrganiseStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  return { mail: t.mail, view };
}

describe("the letter's stamps menu", () => {
  const letter = message('m1', { from: ruiz, subject: 'Re: Factura de noviembre', stamps: ['stamp-nameless'] });
  const mailbox = () =>
    mailboxWith([letter, message('m2', { from: ruiz, subject: 'Factura de diciembre' }), message('m3', { subject: 'Otra cosa' })], {
      stamps: [...builtinStamps, ...own],
      motifs: [{ id: 'motif-casa', name: 'Casa', icon: 'house', tone: 'airmail' }],
    });

  it('lists every stamp by its shown name with its mark, checked where the letter carries it', async () => {
    const { mail } = await draw(letter, mailbox());
    fireEvent.click(screen.getByRole('button', { name: 'Estampillas' }));
    const choices = screen.getAllByRole('menuitemcheckbox');
    expect(choices.map((c) => [c.textContent, c.getAttribute('aria-checked')])).toEqual([
      ['Spam', 'false'],
      ['Propaganda', 'false'],
      ['Bloqueado', 'false'],
      ['Amenaza', 'false'],
      ['Casa', 'true'],
      ['Archivo viejo', 'false'],
    ]);
    expect(choices.every((c) => c.querySelector('.stamp[data-stamp-icon]'))).toBe(true);
    fireEvent.click(choices[1]);
    expect(mail.getState().mailbox!.messages.find((m) => m.id === 'm1')!.stamps).toEqual(['stamp-nameless', 'stamp-propaganda']);
  });

  it('"Pegarla a los que coincidan" saves a stamp from the letter that then marks the matching letters', async () => {
    const { mail } = await draw(letter, mailbox());
    fireEvent.click(screen.getByRole('button', { name: 'Estampillas' }));
    fireEvent.click(screen.getByRole('button', { name: 'Pegarla a los que coincidan' }));
    const dialog = screen.getByRole('dialog', { name: 'Pegarla a los que coincidan' });
    expect(dialog.textContent).toContain('Crea una regla con este sello');
    // The ready criteria come from this letter: its address, its name, its subject without "Re:".
    fireEvent.click(within(dialog).getByRole('button', { name: 'Por asunto' }));
    expect(within(dialog).getByRole('button', { name: 'Por asunto' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Por correo' }));
    fireEvent.change(within(dialog).getByLabelText('Nombre'), { target: { value: '  Ruiz  ' } });
    act(() => {
      fireEvent.click(within(dialog).getByRole('button', { name: 'Guardar' }));
    });

    const box = mail.getState().mailbox!;
    const saved = box.stamps.find((s) => s.name === 'Ruiz')!;
    expect(saved).toMatchObject({ motif: 'oficial', builtin: false, enabled: true, match: { field: 'from', op: 'contains', value: 'facturas@ruiz.test' } });
    expect(box.messages.find((m) => m.id === 'm1')!.stamps).toEqual(['stamp-nameless', saved.id]);
    // The other letter of the sender carries no id, yet its stamps now include the new one.
    const shownOn = (id: string) =>
      stampsFor(
        box.messages.find((m) => m.id === id)!,
        box.stamps,
        9,
      ).map((s) => s.id);
    expect(shownOn('m2')).toContain(saved.id);
    expect(shownOn('m3')).not.toContain(saved.id);
    expect(toastLog.map((t) => t.title)).toContain('Estampilla pegada');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('cancelling the stamp rule saves nothing', async () => {
    const { mail } = await draw(letter, mailbox());
    const before = mail.getState().mailbox!.stamps.length;
    fireEvent.click(screen.getByRole('button', { name: 'Estampillas' }));
    fireEvent.click(screen.getByRole('button', { name: 'Pegarla a los que coincidan' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Cancelar' }));
    expect(mail.getState().mailbox!.stamps.length).toBe(before);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toastLog).toEqual([]);
  });
});
