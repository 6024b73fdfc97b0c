// @vitest-environment jsdom
import '../app/testStoreEnv';
import { cleanup, fireEvent } from '@testing-library/react';
import { installScriptedShell, removeScriptedShell } from '../bridge/testing/scriptedShell';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { Attachment } from '../model/types';
import { AttachmentOpenGate, ATTACHMENT_DRAG_TYPE } from './AttachmentOpenGate';

afterEach(() => {
  cleanup();
  removeScriptedShell();
});

const plan: Attachment = { id: 'a1', name: 'plano.pdf', mime: 'application/pdf', size: 2048, kind: 'pdf' };

function dragCard() {
  const letter = message('m1', { attachments: [plan] });
  const { container } = renderViews(<AttachmentOpenGate attachment={plan} message={letter} size="md" />, mailboxWith([letter]));
  const data = new Map<string, string>();
  const dataTransfer = { setData: (type: string, value: string) => data.set(type, value), effectAllowed: '' };
  fireEvent.dragStart(container.querySelector('[data-attachment="a1"]')!, { dataTransfer });
  return data;
}

describe('dragging an attachment card', () => {
  it('carries its description and leaves a copy with the shell for a drop in another window', async () => {
    const calls = installScriptedShell(() => ({ ok: true, value: null }));
    const data = dragCard();
    const expected = JSON.stringify({ id: 'a1', name: 'plano.pdf', size: 2048, kind: 'pdf' });
    expect(data.get(ATTACHMENT_DRAG_TYPE)).toBe(expected);
    await vi.waitFor(() =>
      expect(calls.map((c) => [c.cmd, c.args])).toContainEqual(['window:drag_payload_set', { type: ATTACHMENT_DRAG_TYPE, data: expected }]),
    );
  });

  it('outside the desktop shell only the drag data carries it', () => {
    expect(dragCard().get(ATTACHMENT_DRAG_TYPE)).toContain('"id":"a1"');
  });
});
