// The body as paragraphs: one growing text field each, a figure for each picture paragraph.
import { memo, useCallback, useLayoutEffect, useMemo, useRef, type ClipboardEvent } from 'react';
import { Minus, Plus, X } from 'lucide-react';
import type { InlinePart } from '../model/types';
import { joinParagraphs, splitParagraphs } from '../shared/body';
import { useI18n } from '../i18n/I18nProvider';
import { editParagraph, imageWidth, removeImage, steppedWidth, withImageWidth, type Caret } from '../shared/bodyEdit';

export interface BodyEditorProps {
  body: string;
  inline: readonly InlinePart[];
  onBody(body: string): void;
  onInline(inline: InlinePart[], body?: string): void;
  onCaret(caret: Caret): void;
  onPastePictures(files: File[], caret: Caret): void;
  placeholder: string;
}

const tokenOnly = /^\s*\[cid:([A-Za-z0-9_-]+)\]\s*$/;

// Where the engine sizes a field to its text, nothing is measured per keystroke.
const sizesItself = typeof CSS !== 'undefined' && CSS.supports?.('field-sizing', 'content');

function grow(el: HTMLTextAreaElement) {
  if (sizesItself) return;
  el.style.height = '0px';
  el.style.height = `${el.scrollHeight}px`;
}

const ParagraphField = memo(function ParagraphField(props: {
  index: number;
  text: string;
  placeholder?: string;
  focus: number | null;
  onChange(index: number, text: string, offset: number): void;
  onCaret(caret: Caret): void;
  onPaste(index: number, event: ClipboardEvent<HTMLTextAreaElement>): void;
}) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    if (ref.current) grow(ref.current);
  }, [props.text]);
  useLayoutEffect(() => {
    if (props.focus === null || !ref.current) return;
    ref.current.focus();
    ref.current.setSelectionRange(props.focus, props.focus);
  }, [props.focus]);
  return (
    <textarea
      ref={ref}
      className="compose-paragraph"
      rows={1}
      value={props.text}
      placeholder={props.placeholder}
      data-paragraph={props.index}
      onChange={(e) => props.onChange(props.index, e.target.value, e.target.selectionStart)}
      onSelect={(e) => props.onCaret({ index: props.index, offset: e.currentTarget.selectionStart })}
      onPaste={(e) => props.onPaste(props.index, e)}
    />
  );
});

const Figure = memo(function Figure(props: { part: InlinePart; onStep(id: string, step: -1 | 1): void; onRemove(id: string): void }) {
  const { t } = useI18n();
  const width = imageWidth(props.part);
  return (
    <figure className="compose-figure" data-image={props.part.id}>
      <img src={props.part.data} alt={props.part.name} style={{ maxWidth: `${width}%` }} />
      <figcaption>
        <button type="button" aria-label={t('compose.imageSmaller')} disabled={width === 25} onClick={() => props.onStep(props.part.id, -1)}>
          <Minus size={14} />
        </button>
        <span>{width}%</span>
        <button type="button" aria-label={t('compose.imageBigger')} disabled={width === 100} onClick={() => props.onStep(props.part.id, 1)}>
          <Plus size={14} />
        </button>
        <button type="button" aria-label={t('compose.imageRemove')} onClick={() => props.onRemove(props.part.id)}>
          <X size={14} />
        </button>
      </figcaption>
    </figure>
  );
});

export function BodyEditor(props: BodyEditorProps) {
  const paragraphs = useMemo(() => splitParagraphs(props.body), [props.body]);
  const parts = useMemo(() => new Map(props.inline.map((p) => [p.id, p])), [props.inline]);
  const latest = useRef(props);
  latest.current = props;
  const focusRef = useRef<Caret | null>(null);

  const onChange = useCallback((index: number, text: string, offset: number) => {
    const edit = editParagraph(latest.current.body, index, text, offset);
    if (!edit) return;
    // Only a split moves the caret to another field.
    focusRef.current = edit.caret.index !== index ? edit.caret : null;
    latest.current.onCaret(edit.caret);
    latest.current.onBody(edit.body);
  }, []);
  const onPaste = useCallback((index: number, event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = [...event.clipboardData.files].filter((f) => f.type.startsWith('image/'));
    if (!files.length) return;
    event.preventDefault();
    latest.current.onPastePictures(files, { index, offset: event.currentTarget.selectionStart });
  }, []);
  const onStep = useCallback((id: string, step: -1 | 1) => {
    const part = latest.current.inline.find((p) => p.id === id);
    if (part) latest.current.onInline(withImageWidth(latest.current.inline, id, steppedWidth(part, step)));
  }, []);
  const onRemove = useCallback((id: string) => {
    const edit = removeImage(latest.current.body, id);
    if (!edit) return;
    latest.current.onInline(
      latest.current.inline.filter((p) => p.id !== id),
      edit.body,
    );
  }, []);
  const onCaret = useCallback((caret: Caret) => latest.current.onCaret(caret), []);

  const focus = focusRef.current;
  focusRef.current = null;
  return (
    <div className="compose-body" data-testid="compose-body">
      {paragraphs.map((text, index) => {
        const token = tokenOnly.exec(text);
        const part = token ? parts.get(token[1]) : undefined;
        if (part) return <Figure key={`f-${index}`} part={part} onStep={onStep} onRemove={onRemove} />;
        return (
          <ParagraphField
            key={index}
            index={index}
            text={text}
            placeholder={index === 0 && paragraphs.length === 1 ? props.placeholder : undefined}
            focus={focus && focus.index === index ? focus.offset : null}
            onChange={onChange}
            onCaret={onCaret}
            onPaste={onPaste}
          />
        );
      })}
    </div>
  );
}

export { joinParagraphs };
