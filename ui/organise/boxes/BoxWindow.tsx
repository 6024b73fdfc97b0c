// The open box over the mail area: its mail as envelopes, a selection bar, and the
// way back to the desk (button or Escape).
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { Button, Segmented } from '../../components/controls';
import { boxMessages } from '../../model/boxes';
import { boxOrder } from '../../model/boxOrder';
import { boxTones } from '../../model/catalog';
import type { EnvelopeSize, Message } from '../../model/types';
import { resolvePalette } from '../../theme/colors';
import { EnvelopeTile } from '../../views/envelope/EnvelopeTile';
import { flyFrom } from '../../views/envelope/geometry';
import { envelopeWeight } from '../../views/envelope/weight';
import { useOrganise, useOrganiseApi, useTexts } from '../port';
import './boxes.css';

const sizes = ['auto', 'sm', 'wide', 'tall', 'lg'] as const;

function sizeFor(chosen: EnvelopeSize, message: Message, threadCounts: Map<string, number>) {
  if (chosen !== 'auto') return chosen;
  return envelopeWeight(message, { threadCount: threadCounts.get(message.threadId) ?? 1, senderAffinity: 0, focus: false }).size;
}

export function BoxWindow() {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const openBoxId = useOrganise((s) => s.openBoxId);
  const mailbox = useOrganise((s) => s.mailbox);
  const selection = useOrganise((s) => s.selection);
  const openId = useOrganise((s) => s.openId);
  const back = useRef<HTMLButtonElement>(null);
  const frame = useRef<HTMLElement>(null);
  const origin = useOrganise((s) => s.boxOrigin);
  const [fly, setFly] = useState<{ x: number; y: number; scale: number } | null>(null);
  const box = openBoxId ? mailbox?.boxes?.find((b) => b.id === openBoxId) : undefined;
  const pile = useOrganise((s) => s.mailbox?.settings.pileThreads !== false);
  const messages = useMemo(() => (mailbox && box ? boxOrder(boxMessages(mailbox, box.id), pile) : []), [mailbox, box, pile]);
  const threadCounts = useMemo(() => {
    const counts = new Map<string, number>();
    for (const m of mailbox?.messages ?? []) counts.set(m.threadId, (counts.get(m.threadId) ?? 0) + 1);
    return counts;
  }, [mailbox?.messages]);

  // The window grows out of the box it was opened from.
  useLayoutEffect(() => {
    const rect = frame.current?.getBoundingClientRect();
    const target = rect && rect.width ? rect : { x: 0, y: 0, width: 1440, height: 900 };
    setFly(origin ? flyFrom(origin, { x: target.x, y: target.y, width: target.width, height: target.height }) : null);
  }, [openBoxId, origin]);

  useEffect(() => {
    if (!box) return;
    back.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !api.getState().composeOpen) api.getState().closeBox();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [box?.id, api]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!box || !mailbox) return null;
  const toneIndex = Math.max(
    0,
    boxTones.findIndex((tone) => tone.id === box.tone),
  );
  const tone = boxTones[toneIndex];
  const cardboard = resolvePalette(mailbox.settings.palette).boxes[toneIndex];
  const lid = `color-mix(in oklab, ${cardboard} 84%, black)`;
  const tinted = box.tint ?? mailbox.settings.boxTint ?? true;
  const chosen: EnvelopeSize = box.envelopeSize ?? mailbox.settings.envelopeSize ?? 'auto';
  const unread = messages.filter((m) => m.unread).length;
  const style = {
    '--box-cardboard': cardboard,
    '--box-lid': lid,
    '--box-ink': tone.tagInk,
    '--box-tag': tone.tag,
    ...(fly ? { '--fly-x': `${fly.x}px`, '--fly-y': `${fly.y}px`, '--fly-scale': fly.scale } : {}),
  } as CSSProperties;
  const s = () => api.getState();
  return (
    <section
      ref={frame}
      className={[tinted ? 'box-window box-window--tinted' : 'box-window', fly ? 'box-window--flying' : ''].join(' ')}
      style={style}
      data-box-window={box.id}
      aria-label={box.name}
    >
      <div className="box-window__lid" aria-hidden="true" />
      <div className="box-window__tab">{box.name}</div>
      <header className="box-window__head">
        <Button ref={back} onClick={() => s().closeBox()}>
          {t('box.back')}
        </Button>
        <span data-box-count>
          {messages.length} {t('box.inBox')}
          {unread > 0 && ` · ${t('box.unread', { n: unread })}`}
        </span>
        <Segmented
          label={t('box.envelopeSize')}
          value={chosen}
          size="sm"
          onChange={(size) => s().setBoxEnvelopeSize(box.id, size)}
          choices={sizes.map((v) => ({ value: v, label: t(`settings.envelopeSize.${v}`) }))}
        />
        {box.envelopeSize && (
          <Button size="sm" onClick={() => s().setBoxEnvelopeSize(box.id, null)}>
            {t('box.envelopeSizeDesk')}
          </Button>
        )}
      </header>
      {selection.length > 0 && (
        <div className="box-window__selection" role="toolbar">
          <span>
            {selection.length} {t('common.selected')}
          </span>
          <Button size="sm" onClick={() => s().takeOutOfBox(selection)}>
            {t('box.takeOut')}
          </Button>
          <Button
            size="sm"
            onClick={() => {
              s().markRead(selection);
              s().clearSelection();
            }}
          >
            {t('mail.markRead')}
          </Button>
          <Button size="sm" onClick={() => selection.forEach((id) => s().toggleStar(id))}>
            {t('mail.star')}
          </Button>
          <Button
            size="sm"
            onClick={() => {
              s().askDelete(selection);
              s().clearSelection();
            }}
          >
            {t('mail.delete')}
          </Button>
          <Button size="sm" onClick={() => s().clearSelection()}>
            {t('common.close')}
          </Button>
        </div>
      )}
      {messages.length === 0 ? (
        <div className="box-window__empty">
          <strong>{t('box.empty')}</strong>
          <span>{t('box.emptyHint')}</span>
        </div>
      ) : (
        <div className="box-window__grid">
          {messages.map((m, i) => (
            <EnvelopeTile
              key={m.id}
              message={m}
              size={sizeFor(chosen, m, threadCounts)}
              open={openId === m.id}
              selected={selection.includes(m.id)}
              onOpen={(id, rect) => s().open(id, rect)}
              onSelect={(id) => s().toggleSelect(id)}
              index={i}
              canDrag={false}
            />
          ))}
        </div>
      )}
    </section>
  );
}
