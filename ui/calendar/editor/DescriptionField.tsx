// The event's description: rich text with pictures (picked or pasted), a signature of the event's
// account, and the files attached to the event.
import { ImagePlus, Paperclip, PenLine } from 'lucide-react';
import { useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { Button, PopoverContent, PopoverRoot, PopoverTrigger } from '../../components/controls';
import { picturesOf, readAsDataUrl } from '../../compose/attachFiles';
import { signaturesOffered } from '../../compose/SignatureRow';
import { useI18n } from '../../i18n';
import type { EventDraft } from '../../model/eventDraft';
import type { Signature } from '../../model/types';
import { editorHtmlOf } from './descriptionHtml';
import { editorText, eventAttachmentsOf, pictureHtml, picturesShown, withSignature, withSignaturePictures } from './descriptionParts';

export interface DescriptionFieldProps {
  draft: EventDraft;
  setDraft: Dispatch<SetStateAction<EventDraft>>;
  signatures: readonly Signature[];
}

export function DescriptionField({ draft, setDraft, signatures }: DescriptionFieldProps) {
  const { t } = useI18n();
  const box = useRef<HTMLDivElement>(null);
  const caret = useRef<Range | null>(null);
  const pictureInput = useRef<HTMLInputElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const [signatureOpen, setSignatureOpen] = useState(false);
  // The rich text is the user's from the first draw on; React does not write it again.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const initialHtml = useMemo(() => editorHtmlOf(draft.description, draft.descriptionHtml, draft.descriptionImages), []);
  const offered = signaturesOffered(signatures, draft.accountId);

  const sync = () => {
    const el = box.current;
    if (!el) return;
    setDraft((d) => ({ ...d, descriptionHtml: el.innerHTML, description: editorText(el), descriptionImages: picturesShown(el, d.descriptionImages) }));
  };
  const keepCaret = () => {
    const selection = window.getSelection();
    const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    if (range && box.current?.contains(range.commonAncestorContainer)) caret.current = range.cloneRange();
  };
  const insertAtCaret = (html: string) => {
    const el = box.current;
    if (!el) return;
    const range = caret.current && el.contains(caret.current.commonAncestorContainer) ? caret.current : null;
    if (range) {
      const fragment = range.createContextualFragment(html);
      range.deleteContents();
      range.insertNode(fragment);
      range.collapse(false);
    } else el.insertAdjacentHTML('beforeend', html);
    sync();
  };
  const insertPictures = async (files: File[]) => {
    // pictures compose would refuse (risky, vector, not a picture, over 2 MB) are left out
    const { parts } = await picturesOf(files, draft.descriptionImages, readAsDataUrl);
    if (parts.length === 0) return;
    setDraft((d) => ({ ...d, descriptionImages: [...d.descriptionImages, ...parts] }));
    insertAtCaret(parts.map(pictureHtml).join(''));
  };
  const putSignature = (signature: Signature) => {
    const el = box.current;
    setSignatureOpen(false);
    if (!el) return;
    el.innerHTML = withSignature(el.innerHTML, signature);
    setDraft((d) => ({ ...d, descriptionImages: withSignaturePictures(d.descriptionImages, signature) }));
    sync();
  };
  const attach = async (files: File[]) => {
    const added = await eventAttachmentsOf(files, draft.attachments, readAsDataUrl);
    if (added.length) setDraft((d) => ({ ...d, attachments: [...d.attachments, ...added] }));
  };

  return (
    <div className="ev-description">
      <div className="ev-editor__chips ev-description__tools">
        <Button type="button" size="sm" variant="ghost" onClick={() => pictureInput.current?.click()}>
          <ImagePlus size={14} /> {t('calendar.insertImage')}
        </Button>
        <PopoverRoot open={signatureOpen} onOpenChange={setSignatureOpen}>
          <PopoverTrigger asChild>
            <Button type="button" size="sm" variant="ghost" data-event-signature>
              <PenLine size={14} /> {t('calendar.insertSignature')}
            </Button>
          </PopoverTrigger>
          <PopoverContent className="ev-description__signatures" align="start">
            {offered.length === 0 ? (
              <p>
                {t('calendar.signatureEmptyHint')}. {t('calendar.signatureCreateHint')}
              </p>
            ) : (
              offered.map((s) => (
                <button key={s.id} type="button" onClick={() => putSignature(s)}>
                  {s.name}
                </button>
              ))
            )}
          </PopoverContent>
        </PopoverRoot>
        <Button type="button" size="sm" variant="ghost" onClick={() => fileInput.current?.click()}>
          <Paperclip size={14} /> {t('calendar.attach')}
        </Button>
        <input
          ref={pictureInput}
          type="file"
          accept="image/*"
          multiple
          hidden
          data-event-picture-input
          onChange={(e) => {
            void insertPictures([...(e.target.files ?? [])]);
            e.target.value = '';
          }}
        />
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          data-event-file-input
          onChange={(e) => {
            void attach([...(e.target.files ?? [])]);
            e.target.value = '';
          }}
        />
      </div>
      <div
        ref={box}
        className="ev-editor__description"
        contentEditable
        suppressContentEditableWarning
        role="textbox"
        aria-multiline="true"
        aria-label={t('calendar.description')}
        data-description
        dangerouslySetInnerHTML={{ __html: initialHtml }}
        onInput={sync}
        onKeyUp={keepCaret}
        onMouseUp={keepCaret}
        onBlur={keepCaret}
        onPaste={(e) => {
          const files = [...e.clipboardData.files];
          if (files.length === 0) return;
          e.preventDefault();
          keepCaret();
          void insertPictures(files);
        }}
      />
      {draft.attachments.length > 0 && (
        <ul className="ev-editor__chips ev-description__files" aria-label={t('calendar.attach')}>
          {draft.attachments.map((a) => (
            <li key={a.id} className="ev-chip" data-event-attachment={a.id}>
              {a.name}
              <button
                type="button"
                aria-label={`${t('calendar.removeAttachment')}: ${a.name}`}
                onClick={() => setDraft((d) => ({ ...d, attachments: d.attachments.filter((x) => x.id !== a.id) }))}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
