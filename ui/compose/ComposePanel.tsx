// Writing a letter: docked in the desk's corner, floating in the page, or filling its own window.
import { useEffect, useMemo, useRef, useState, type DragEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { ChevronDown, ExternalLink, FileText, ImagePlus, Maximize2, Minus, Paperclip, Send, Trash2, X } from 'lucide-react';
import { useI18n } from '../i18n/I18nProvider';
import type { InlinePart } from '../model/types';
import { AddressField } from './AddressField';
import { AttachmentList } from './AttachmentList';
import { BodyEditor } from './BodyEditor';
import { CloseDialog } from './CloseDialog';
import {
  AUTOSAVE_AFTER_MS,
  SEAL_DOCKED_MS,
  SEAL_WINDOW_MS,
  attachDragged,
  attachGesture,
  changeBody,
  closeAndSave,
  closeWouldSave,
  discardAndClose,
  pictureGesture,
  scheduleGesture,
  sendGesture,
} from './composeActions';
import type { Caret } from '../shared/bodyEdit';
import { draftChanged } from '../shared/draftChange';
import { clampFloating, FLOAT_START } from './floating';
import { useCompose, useComposeApi } from './port';
import { QuoteSection } from './QuoteSection';
import { SchedulePopover } from './SchedulePopover';
import { scheduleWarning } from './schedule';
import { SignatureRow } from './SignatureRow';
import { addressCounts } from '../shared/frequentSenders';
import { addressesIn } from './suggest';
import { TemplatePanel, type TemplateMode } from './TemplatePanel';
import { showToast } from '../store/port';
import { startDragging } from '../app/chrome/windowCalls';
import { invokeOrNull } from '../bridge/bridge';
import { parseDraggedAttachment } from './draggedAttachment';
import './compose.css';

export type ComposeMode = 'dock' | 'floating' | 'window';
export const ATTACHMENT_DRAG_TYPE = 'application/x-pelmora-attachment';
const pictureTypes = 'image/png,image/jpeg,image/gif,image/webp,image/avif,image/bmp';
const emptyList: never[] = [];

export interface ComposePanelProps {
  mode: ComposeMode;
  /** Called once compose has closed (a window then closes itself). */
  onClosed?(): void;
  /** The docked panel's "own window" button; answers whether a window opened. */
  onPopOut?(): Promise<boolean>;
  /** Lets the shell's close request ask first (a compose window). */
  registerCloseRequest?(ask: () => boolean): void;
}

function reducedMotion() {
  return typeof window !== 'undefined' && !!window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
}

export function ComposePanel(props: ComposePanelProps) {
  const { t, language } = useI18n();
  const api = useComposeApi();
  const draft = useCompose((s) => s.draft);
  const base = useCompose((s) => s.draftBase);
  const open = useCompose((s) => s.composeOpen);
  const position = useCompose((s) => s.composeWindow);
  const accounts = useCompose((s) => s.mailbox?.accounts ?? emptyList);
  const contacts = useCompose((s) => s.mailbox?.contacts ?? emptyList);
  const saveTypedContact = (contact: { name: string; email: string }) => {
    if (api.getState().saveContact(contact)) showToast({ tone: 'success', title: t('contacts.created'), description: contact.email });
  };
  const messages = useCompose((s) => s.mailbox?.messages ?? emptyList);
  const replied = draft.inReplyTo ? messages.find((m) => m.id === draft.inReplyTo!.id) : undefined;
  const signatures = useCompose((s) => s.mailbox?.signatures ?? emptyList);
  const templates = useCompose((s) => s.mailbox?.templates ?? emptyList);
  const closeMode = useCompose((s) => s.mailbox?.settings.draftCloseMode ?? 'ask');
  const [mode, setMode] = useState<ComposeMode>(props.mode);
  const [copies, setCopies] = useState(() => !!(draft.cc || draft.bcc));
  const [sealing, setSealing] = useState<'idle' | 'sealing' | 'returning'>('idle');
  const [asking, setAsking] = useState(false);
  const [minimized, setMinimized] = useState(false);
  const [templateMode, setTemplateMode] = useState<TemplateMode | null>(null);
  const caret = useRef<Caret>({ index: 0, offset: 0 });
  const panel = useRef<HTMLElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const pictureInput = useRef<HTMLInputElement>(null);

  const frequency = useMemo(() => addressCounts(messages), [messages]);
  const own = useMemo(() => accounts.map((a) => a.email), [accounts]);
  const exclude = useMemo(() => [...own, ...addressesIn(draft.to, draft.cc, draft.bcc)], [own, draft.to, draft.cc, draft.bcc]);
  const unsaved = base ? draftChanged(base, draft) : false;
  const kind = draft.inReplyTo?.kind ?? 'new';
  const sendAt = draft.sendAt ? new Date(draft.sendAt) : null;
  const sendDisabled = sealing !== 'idle' || (sendAt !== null && scheduleWarning(sendAt, new Date()) === 'past');

  const finish = () => props.onClosed?.();
  const requestClose = () => {
    if (sealing !== 'idle') return;
    if (closeWouldSave(api)) {
      setAsking(true);
      return;
    }
    api.getState().closeCompose();
    finish();
  };
  const latestClose = useRef(requestClose);
  latestClose.current = requestClose;
  useEffect(() => {
    props.registerCloseRequest?.(() => {
      if (!closeWouldSave(api)) return true;
      setAsking(true);
      return false;
    });
  }, [api, props.registerCloseRequest]); // eslint-disable-line react-hooks/exhaustive-deps

  const send = async () => {
    if (sendDisabled) return;
    if (sendAt) {
      if (await scheduleGesture(api, t, sendAt, language)) finish();
      return;
    }
    await sendGesture(api, t, {
      seal: async () => {
        setSealing('sealing');
        if (!reducedMotion()) await new Promise((r) => setTimeout(r, mode === 'dock' ? SEAL_DOCKED_MS : SEAL_WINDOW_MS));
      },
      unseal: () => setSealing('returning'),
      dismiss: () => {
        api.getState().dismissCompose();
        finish();
      },
    });
    setSealing('idle');
  };
  const latestSend = useRef(send);
  latestSend.current = send;

  // Autosave in "auto" mode, 900 ms after the last change.
  useEffect(() => {
    if (closeMode !== 'auto' || !open || sealing !== 'idle' || !unsaved) return;
    const timer = setTimeout(() => api.getState().autosaveDraft(), AUTOSAVE_AFTER_MS);
    return () => clearTimeout(timer);
  }, [api, closeMode, open, sealing, unsaved, draft]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key === 'Enter') {
        e.preventDefault();
        void latestSend.current();
      } else if (e.key === 'Escape' && !e.defaultPrevented && !asking) {
        if (document.querySelector('[data-command-palette]')) return;
        e.preventDefault();
        if (templateMode) setTemplateMode(null);
        else latestClose.current();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [asking, templateMode]);

  // Outside the desktop shell, leaving the page with something to save asks the browser first.
  useEffect(() => {
    const onLeave = (e: BeforeUnloadEvent) => {
      if (closeWouldSave(api)) e.preventDefault();
    };
    window.addEventListener('beforeunload', onLeave);
    return () => window.removeEventListener('beforeunload', onLeave);
  }, [api]);

  const takeDragged = (text: string | null) => {
    const a = parseDraggedAttachment(text);
    if (a) attachDragged(api, t, a);
  };
  const onDrop = (e: DragEvent) => {
    if (e.dataTransfer.files.length) {
      e.preventDefault();
      void attachGesture(api, t, [...e.dataTransfer.files]);
      return;
    }
    if (mode === 'dock') return;
    e.preventDefault();
    const dragged = e.dataTransfer.getData(ATTACHMENT_DRAG_TYPE);
    // Between two windows the shell may carry the attachment instead of the drag data.
    if (dragged) takeDragged(dragged);
    else void invokeOrNull<string>('window:drag_payload_take', { type: ATTACHMENT_DRAG_TYPE }).then(takeDragged);
  };

  const startDrag = (e: ReactPointerEvent) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest('button, input, select')) return;
    // A frameless compose window is moved by the shell.
    if (mode === 'window') {
      void startDragging();
      return;
    }
    if (mode !== 'floating') return;
    const start = { x: e.clientX, y: e.clientY };
    const from = position ?? FLOAT_START;
    let at = from;
    const move = (ev: PointerEvent) => {
      const size = panel.current?.getBoundingClientRect() ?? { width: 0, height: 0 };
      at = clampFloating({ x: from.x + ev.clientX - start.x, y: from.y + ev.clientY - start.y }, size, {
        width: window.innerWidth,
        height: window.innerHeight,
      });
      if (panel.current) Object.assign(panel.current.style, { left: `${at.x}px`, top: `${at.y}px` });
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      api.getState().moveComposeWindow(at.x, at.y);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const popOut = async () => {
    if (!props.onPopOut || !(await props.onPopOut())) setMode('floating');
  };

  if (mode === 'floating' && minimized) {
    return (
      <div className="compose-bar" data-testid="compose-bar">
        <strong>{t('compose.title')}</strong>
        <span>{draft.to || t('compose.noRecipient')}</span>
        <button type="button" aria-label={t('compose.restore')} onClick={() => setMinimized(false)}>
          <Maximize2 size={14} />
        </button>
        <button type="button" aria-label={t('compose.close')} onClick={requestClose}>
          <X size={14} />
        </button>
      </div>
    );
  }

  const floatAt = position ?? FLOAT_START;
  const style = mode === 'floating' ? { left: floatAt.x, top: floatAt.y } : undefined;
  return (
    <section
      ref={panel}
      className={`compose compose--${mode}${sealing !== 'idle' ? ` is-${sealing}` : ''}`}
      style={style}
      data-testid="compose-panel"
      data-compose-sheet
      aria-label={t('compose.title')}
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
    >
      <header className="compose-head" onPointerDown={startDrag}>
        <h2>{draft.subject.trim() || t('compose.title')}</h2>
        <span className="compose-status" data-testid="compose-status">
          {unsaved ? t('compose.statusUnsaved') : draft.id ? t('compose.statusSaved') : ''}
        </span>
        {mode === 'floating' && (
          <button type="button" aria-label={t('compose.minimize')} onClick={() => setMinimized(true)}>
            <Minus size={15} />
          </button>
        )}
        {mode === 'dock' && (
          <button type="button" aria-label={t('compose.popOut')} onClick={() => void popOut()}>
            <ExternalLink size={15} />
          </button>
        )}
        <button
          type="button"
          aria-label={t('compose.discard')}
          onClick={() => {
            discardAndClose(api, t);
            finish();
          }}
        >
          <Trash2 size={15} />
        </button>
        <button type="button" aria-label={t('compose.close')} onClick={requestClose} data-testid="compose-close">
          <X size={15} />
        </button>
      </header>

      <div className="compose-fields">
        {accounts.length > 1 && (
          <label className="compose-row">
            <span className="compose-row-label">{t('compose.account')}</span>
            <select value={draft.accountId} onChange={(e) => api.getState().updateDraft({ accountId: e.target.value })}>
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name} · {a.email}
                </option>
              ))}
            </select>
          </label>
        )}
        <AddressField
          label={t('compose.to')}
          testId="compose-to"
          value={draft.to}
          contacts={contacts}
          frequency={frequency}
          exclude={exclude}
          onChange={(to) => api.getState().updateDraft({ to })}
          onSaveContact={saveTypedContact}
          autoFocus={!draft.to}
        />
        {copies ? (
          <>
            <AddressField
              label={t('compose.cc')}
              testId="compose-cc"
              value={draft.cc}
              contacts={contacts}
              frequency={frequency}
              exclude={exclude}
              onChange={(cc) => api.getState().updateDraft({ cc })}
              onSaveContact={saveTypedContact}
            />
            <AddressField
              label={t('compose.bcc')}
              testId="compose-bcc"
              value={draft.bcc}
              contacts={contacts}
              frequency={frequency}
              exclude={exclude}
              onChange={(bcc) => api.getState().updateDraft({ bcc })}
              onSaveContact={saveTypedContact}
            />
          </>
        ) : (
          <button type="button" className="compose-link compose-copies" onClick={() => setCopies(true)}>
            {t('compose.copyToggle')} <ChevronDown size={12} />
          </button>
        )}
        <label className="compose-row">
          <span className="compose-row-label">{t('compose.subject')}</span>
          <input data-testid="compose-subject" value={draft.subject} onChange={(e) => api.getState().updateDraft({ subject: e.target.value })} />
        </label>
      </div>

      <div className="compose-scroll">
        <BodyEditor
          body={draft.body}
          inline={draft.inline}
          placeholder={t('compose.body')}
          onBody={(body) => changeBody(api, body)}
          onInline={(inline: InlinePart[], body?: string) => {
            api.getState().updateDraft(body === undefined ? { inline } : { inline, body });
            if (body !== undefined) showToast({ tone: 'info', title: t('compose.imageRemoved') });
          }}
          onCaret={(c) => (caret.current = c)}
          onPastePictures={(files, at) => void pictureGesture(api, t, files, at)}
        />
        <SignatureRow draft={draft} signatures={signatures} />
        {draft.quote && <QuoteSection quote={draft.quote} replied={replied} account={replied ? accounts.find((a) => a.id === replied.accountId) : undefined} />}
        <AttachmentList attachments={draft.attachments} onRemove={(name, size) => api.getState().removeDraftAttachment(name, size)} />
        {mode === 'floating' && draft.attachments.length === 0 && <p className="compose-hint">{t('mail.attachHint')}</p>}
      </div>

      {templateMode && <TemplatePanel mode={templateMode} templates={templates} draft={draft} onMode={setTemplateMode} />}

      <footer className="compose-foot">
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          onChange={(e) => {
            void attachGesture(api, t, [...(e.target.files ?? [])]);
            e.target.value = '';
          }}
        />
        <input
          ref={pictureInput}
          type="file"
          multiple
          hidden
          accept={pictureTypes}
          onChange={(e) => {
            void pictureGesture(api, t, [...(e.target.files ?? [])], caret.current);
            e.target.value = '';
          }}
        />
        <button type="button" className="compose-icon" aria-label={t('compose.attachFile')} onClick={() => fileInput.current?.click()}>
          <Paperclip size={16} />
        </button>
        <button type="button" className="compose-icon" aria-label={t('compose.insertImage')} onClick={() => pictureInput.current?.click()}>
          <ImagePlus size={16} />
        </button>
        <button
          type="button"
          className="compose-icon"
          aria-label={t('templates.insert')}
          data-testid="compose-template-button"
          onClick={() => setTemplateMode(templateMode ? null : { kind: 'menu' })}
        >
          <FileText size={16} />
        </button>
        <span className="compose-foot-fill">
          {sendAt
            ? t('compose.scheduledAt', { when: sendAt.toLocaleString(language === 'es' ? 'es-AR' : 'en-US', { dateStyle: 'medium', timeStyle: 'short' }) })
            : ''}
        </span>
        <SchedulePopover sendAt={draft.sendAt} onChange={(at) => api.getState().updateDraft({ sendAt: at })} />
        <button type="button" className="compose-send" data-testid="compose-send" data-compose-send disabled={sendDisabled} onClick={() => void send()}>
          <Send size={15} />
          {sealing === 'sealing' ? t('compose.sending') : sendAt ? t('compose.schedule') : t('compose.send')}
        </button>
      </footer>

      {asking && (
        <CloseDialog
          kind={kind}
          onStay={() => setAsking(false)}
          onDiscard={() => {
            setAsking(false);
            discardAndClose(api, t);
            finish();
          }}
          onSave={() => {
            setAsking(false);
            closeAndSave(api, t);
            finish();
          }}
        />
      )}
    </section>
  );
}
