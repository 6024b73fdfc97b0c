// The open box over the mail area: its mail as envelopes, a selection bar, and the
// way back to the desk (button or Escape).
import { useEffect, useMemo, useRef, type AnimationEvent, type CSSProperties } from 'react';
import { Button, Segmented } from '../../components/controls';
import { boxMessages } from '../../model/boxes';
import { boxOrder } from '../../model/boxOrder';
import { boxTones } from '../../model/catalog';
import type { EnvelopeSize } from '../../model/types';
import { keptMailStats } from '../../model/operations';
import { resolvePalette } from '../../theme/colors';
import { EnvelopeTile } from '../../views/envelope/EnvelopeTile';
import { SelectionBand } from '../../views/envelope/SelectionBand';
import { ctrlClickSelect, useSelectionBand } from '../../views/envelope/useSelectionBand';
import { deskEnvelopeSize } from '../../views/envelope/weight';
import { countedKey, useOrganise, useOrganiseApi, useTexts } from '../port';
import { PLACEHOLDER_TILES, useBoxWindowMotion } from './boxWindowMotion';
import './boxes.css';

const sizes = ['auto', 'sm', 'wide', 'tall', 'lg'] as const;
const OPENING_ANIMATIONS = ['box-window-in', 'box-window-fly'];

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
  const motion = useBoxWindowMotion(openBoxId, origin, frame);
  // The whole grid is envelopes: a press on one waits to see whether it becomes a band.
  const band = useSelectionBand({ overEnvelopes: true });
  const { fly, closing } = motion;
  const box = motion.boxId ? mailbox?.boxes?.find((b) => b.id === motion.boxId) : undefined;
  const pile = useOrganise((s) => s.mailbox?.settings.pileThreads !== false);
  const messages = useMemo(() => (mailbox && box ? boxOrder(boxMessages(mailbox, box.id), pile) : []), [mailbox, box, pile]);
  // Sizes weigh each message against the whole mailbox, not just the box: the desk's statistics,
  // kept along the mailbox's changes, and asked for only while a box is open (this window is
  // always mounted, and a walk over every message at each change would be for nothing).
  const all = mailbox?.messages;
  const weighing = useMemo(() => (box && all ? keptMailStats(all) : null), [box, all]);

  useEffect(() => {
    if (!box || closing) return;
    back.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !api.getState().composeOpen) api.getState().closeBox();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [box?.id, closing, api]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!box || !mailbox || !weighing) return null;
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
  const placeholders = !motion.settled && !motion.reduced && messages.length > 0;
  const openingDone = (e: AnimationEvent) => {
    // The fade ends before the growth; only the growth ends the opening.
    if (e.target === e.currentTarget && !closing && OPENING_ANIMATIONS.includes(e.animationName)) motion.opened();
  };
  return (
    <section
      ref={frame}
      className={['box-window', tinted && 'box-window--tinted', fly && 'box-window--flying', closing && 'box-window--closing'].filter(Boolean).join(' ')}
      style={style}
      data-box-window={box.id}
      data-closing={closing || undefined}
      aria-label={box.name}
      inert={closing}
      onAnimationEnd={openingDone}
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
            {selection.length} {t(countedKey('common.selected', selection.length))}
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
      ) : placeholders ? (
        <div className="box-window__grid" aria-hidden="true">
          {Array.from({ length: PLACEHOLDER_TILES }, (_, i) => (
            <span key={i} className="box-window__placeholder" data-box-placeholder />
          ))}
        </div>
      ) : (
        <div
          className="box-window__grid"
          data-box-grid
          onPointerDown={band.startBand}
          onPointerMove={band.moveBand}
          onPointerUp={band.endBand}
          onPointerCancel={band.endBand}
          onClickCapture={ctrlClickSelect((id) => s().toggleSelect(id))}
        >
          {messages.map((m, i) => (
            <EnvelopeTile
              key={m.id}
              message={m}
              size={deskEnvelopeSize(m, false, weighing, chosen)}
              open={openId === m.id}
              selected={selection.includes(m.id)}
              onOpen={(id, rect) => s().open(id, rect)}
              onSelect={(id) => s().toggleSelect(id)}
              index={i}
              canDrag={false}
            />
          ))}
          <SelectionBand bandRef={band.bandRef} />
        </div>
      )}
    </section>
  );
}
