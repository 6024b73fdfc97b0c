// @vitest-environment jsdom
import '../app/testStoreEnv';
import { cleanup, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { Attachment, AttachmentKind } from '../model/types';
import { AttachmentsShelf } from './AttachmentsShelf';
import { shelfEntries } from './shelf';

afterEach(cleanup);

const file = (id: string, kind: AttachmentKind): Attachment => ({ id, name: `${id}.bin`, mime: '', size: 10, kind });
const messages = [
  message('old', { date: '2026-03-01T10:00:00.000Z', subject: 'Viejo', attachments: [file('o-img', 'image'), file('o-pdf', 'pdf')] }),
  message('new', { date: '2026-03-05T10:00:00.000Z', subject: 'Nuevo', attachments: [file('n-vid', 'video'), file('n-zip', 'archive'), file('n-doc', 'doc')] }),
];

describe('the attachment shelf', () => {
  it.each([
    ['all', ['n-vid', 'n-zip', 'n-doc', 'o-img', 'o-pdf']],
    ['images', ['n-vid', 'o-img']],
    ['docs', ['n-doc', 'o-pdf']],
  ] as const)('%s: newest message first', (filter, ids) => {
    expect(shelfEntries(messages, filter).map((e) => e.attachment.id)).toEqual(ids);
  });

  it('filters on the page and opens the message of an entry', () => {
    const open = vi.fn();
    const setPage = vi.fn();
    renderViews(<AttachmentsShelf />, mailboxWith(messages), { open, setPage });
    fireEvent.click(screen.getByRole('tab', { name: 'Imágenes' }));
    const shown = [...document.querySelectorAll('[data-shelf]')].map((e) => (e as HTMLElement).dataset.shelf);
    expect(shown).toEqual(['n-vid', 'o-img']);
    fireEvent.click(screen.getByText('Viejo'));
    expect(setPage).toHaveBeenCalledWith('mail');
    expect(open).toHaveBeenCalledWith('old');
  });

  it('says so when there is nothing', () => {
    renderViews(<AttachmentsShelf />, mailboxWith([message('x')]));
    expect(screen.getByText('Sin adjuntos todavía')).toBeTruthy();
  });
});
