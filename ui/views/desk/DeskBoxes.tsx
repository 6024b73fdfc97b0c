import { MoreHorizontal } from 'lucide-react';
import { memo, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { Button, PopoverContent, PopoverRoot, PopoverTrigger, TextInput } from '../../components/controls';
import type { Box, Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { hasMessageDrag, MESSAGE_DRAG_TYPE, parseMessageDrag } from '../envelope/drag';
import { rectOf } from '../envelope/geometry';
import { BoxMenu } from '../menus/BoxMenu';
import { showToast, useMail, useMailApi, useTexts } from '../port';
import { BOX_HEIGHT, BOX_MARGIN, BOX_WIDTH, clampBox, isBoxDrag } from './boxes';

const TONES: Record<string, { cardboard: string; lid: string; tag: string; tagInk: string }> = {
  kraft: { cardboard: '#d8bd93', lid: '#c9a87a', tag: '#f7f0e2', tagInk: '#3a2f21' },
  canela: { cardboard: '#e0c48f', lid: '#cfa96c', tag: '#fdf6e6', tagInk: '#3d3120' },
  ocre: { cardboard: '#d9b36a', lid: '#c69c50', tag: '#fbf3df', tagInk: '#3a2d16' },
  oliva: { cardboard: '#b9b58a', lid: '#a29e72', tag: '#f4f3e5', tagInk: '#2f3122' },
  ladrillo: { cardboard: '#c08b72', lid: '#a9765e', tag: '#f9ece5', tagInk: '#3a241c' },
  oficina: { cardboard: '#a9b2bd', lid: '#949eab', tag: '#eef1f5', tagInk: '#262c35' },
};
const TILT: Record<string, number> = { clasica: 0, maquina: -0.5, manuscrita: -1.1, ficha: 0.7, sello: -1.6 };

type T = (key: string, vars?: Record<string, string | number>) => string;

export function boxLabel(name: string, total: number, unread: number, news: number, t: T): string {
  let text = `${name}. ${total > 0 ? `${total} ${t('box.inBox')}` : t('box.empty')}`;
  // These texts carry their own counts ("{n} sin leer", "1 novedad").
  if (unread > 0) text += ` · ${t('box.unread', { n: unread })}`;
  if (news > 0) text += ` · ${news > 1 ? t('box.newsMany', { n: news }) : t('box.news')}`;
  return text;
}

/** Free slots: two columns of four, 148 px apart, else down the right column. */
function freeSlot(taken: readonly { x: number; y: number }[], width: number): { x: number; y: number } {
  const cols = [BOX_MARGIN, Math.max(BOX_MARGIN, width - BOX_WIDTH - BOX_MARGIN)];
  for (const x of cols)
    for (let i = 0; i < 4; i++) {
      const y = BOX_MARGIN + i * 148;
      if (!taken.some((p) => Math.abs(p.x - x) < 2 && Math.abs(p.y - y) < 2)) return { x, y };
    }
  return { x: cols[1], y: BOX_MARGIN + 4 * 148 };
}

interface DeskBoxProps {
  box: Box;
  at: { x: number; y: number };
  total: number;
  unread: number;
  news: number;
  pulse: number | undefined;
  muted: boolean;
  onGrab(id: string, e: ReactPointerEvent<HTMLElement>): void;
  consumeDrag(): boolean;
}

const DeskBox = memo(function DeskBox({ box, at, total, unread, news, pulse, muted, onGrab, consumeDrag }: DeskBoxProps) {
  const api = useMailApi();
  const { t } = useTexts();
  const [hover, setHover] = useState(false);
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState(box.name);
  const ref = useRef<HTMLDivElement>(null);
  const tone = TONES[box.tone] ?? TONES.kraft;
  const accounts = useMail((s) => s.mailbox?.accounts);
  const owner = accounts?.find((a) => a.id === box.accountId);
  const open = () => {
    if (consumeDrag()) return;
    const s = api.getState();
    if (s.openBoxId || renaming) return;
    s.openBox(box.id, rectOf(ref.current));
  };
  return (
    <BoxMenu box={box} onRename={() => setRenaming(true)}>
      <div
        ref={ref}
        className={cx('box', hover && 'box--hover', muted && 'box--muted')}
        data-box={box.id}
        style={{ left: at.x, top: at.y, '--cardboard': tone.cardboard, '--lid': tone.lid } as React.CSSProperties}
        title={t('box.open')}
        onPointerDown={(e) => {
          if ((e.target as Element).closest('button:not(.box__label), input, [data-box-menu]')) return;
          onGrab(box.id, e);
        }}
        onClick={(e) => {
          if ((e.target as Element).closest('[data-box-menu]')) return;
          open();
        }}
        onDragOver={(e) => {
          if (!hasMessageDrag(e)) return;
          e.preventDefault();
          e.dataTransfer.dropEffect = 'move';
          setHover(true);
        }}
        onDragLeave={() => setHover(false)}
        onDrop={(e) => {
          setHover(false);
          const payload = parseMessageDrag(e.dataTransfer.getData(MESSAGE_DRAG_TYPE));
          if (!payload) return;
          e.preventDefault();
          api.getState().sendToBox(payload.ids, box.id);
          showToast({ tone: 'success', title: t('box.filed'), description: box.name });
        }}
      >
        <span className="box__lid" />
        <span className="box__body">
          <button
            type="button"
            className="box__label"
            style={{ background: tone.tag, color: tone.tagInk, transform: `rotate(${TILT[box.labelStyle] ?? 0}deg)` }}
            aria-label={boxLabel(box.name, total, unread, news, t)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' || e.key === ' ') {
                e.preventDefault();
                open();
              }
            }}
            onClick={(e) => {
              e.stopPropagation();
              open();
            }}
          >
            <span className={cx('box__name', `box__name--${box.labelStyle}`)}>{box.name}</span>
          </button>
          <span className="box__count">{total > 0 ? `${total} ${t('box.inBox')}` : t('box.empty')}</span>
          {unread > 0 && <span className="box__unread">{unread}</span>}
          {news > 0 && (
            <span key={pulse} className="box__news">
              {news}
            </span>
          )}
        </span>
        {hover && <span className="box__drop">{t('box.drop')}</span>}
        <PopoverRoot
          open={renaming}
          onOpenChange={(o) => {
            setRenaming(o);
            if (o) setName(box.name);
          }}
        >
          <PopoverTrigger asChild>
            <button type="button" className="box__menu" data-box-menu aria-label={t('menu.renameBox')}>
              <MoreHorizontal size={14} />
            </button>
          </PopoverTrigger>
          <PopoverContent data-box-menu onClick={(e) => e.stopPropagation()}>
            <div className="box-pop">
              <TextInput value={name} onChange={(e) => setName(e.target.value)} aria-label={t('menu.renameBox')} />
              <div className="box-pop__row">
                <Button
                  variant="danger"
                  size="sm"
                  onClick={() => {
                    api.getState().deleteBox(box.id);
                    setRenaming(false);
                    showToast({ tone: 'info', title: t('box.dismantled'), description: t('box.dismantleHint') });
                  }}
                >
                  {t('box.dismantle')}
                </Button>
                <Button
                  variant="primary"
                  size="sm"
                  onClick={() => {
                    api.getState().renameBox(box.id, name);
                    setRenaming(false);
                  }}
                >
                  {t('common.save')}
                </Button>
              </div>
              <p className="box-pop__hint">{owner ? t('box.ownerAccount', { name: owner.name }) : t('box.ownerAll')}</p>
              <p className="box-pop__hint">{t('box.dismantleHint')}</p>
            </div>
          </PopoverContent>
        </PopoverRoot>
      </div>
    </BoxMenu>
  );
});

/** The boxes standing on the desk, their dragging, dropping and opening; drawn again only when what it is given changes. */
export const DeskBoxes = memo(function DeskBoxes({
  boxes,
  messages,
  layer,
}: {
  boxes: Box[];
  messages: readonly Message[];
  layer: { width: number; height: number };
}) {
  const api = useMailApi();
  const openBoxId = useMail((s) => s.openBoxId);
  const boxPulse = useMail((s) => s.boxPulse);
  const [dragging, setDragging] = useState<Record<string, { x: number; y: number }>>({});
  const dragged = useRef(false);
  // new boxes end any drag shown; as the desk mounts there is none, and no second render
  useEffect(() => setDragging((d) => (Object.keys(d).length > 0 ? {} : d)), [boxes]);

  const counts = useMemo(() => {
    const c = new Map<string, { total: number; unread: number; news: number }>();
    if (boxes.length === 0) return c;
    const seen = new Map(boxes.map((b) => [b.id, b.seenAt]));
    for (const m of messages) {
      if (!m.boxId || !seen.has(m.boxId)) continue;
      const e = c.get(m.boxId) ?? { total: 0, unread: 0, news: 0 };
      e.total++;
      if (m.unread) e.unread++;
      const seenAt = seen.get(m.boxId);
      if (seenAt && m.date > seenAt) e.news++;
      c.set(m.boxId, e);
    }
    return c;
  }, [boxes, messages]);

  const positions = useMemo(() => {
    const placed: { x: number; y: number }[] = [];
    const out = new Map<string, { x: number; y: number }>();
    for (const b of boxes) {
      const p = dragging[b.id] ?? b.at ?? freeSlot(placed, layer.width);
      const at = clampBox(p, layer);
      placed.push(at);
      out.set(b.id, at);
    }
    return out;
  }, [boxes, dragging, layer]);

  const grab = (id: string, e: ReactPointerEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    const startX = e.clientX;
    const startY = e.clientY;
    const origin = positions.get(id)!;
    let moved = false;
    dragged.current = false;
    const move = (ev: PointerEvent) => {
      const dx = ev.clientX - startX;
      const dy = ev.clientY - startY;
      if (!moved && !isBoxDrag(dx, dy)) return;
      moved = true;
      setDragging((d) => ({ ...d, [id]: clampBox({ x: origin.x + dx, y: origin.y + dy }, layer) }));
    };
    const up = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      if (!moved) return;
      dragged.current = true;
      api.getState().moveBoxTo(id, clampBox({ x: origin.x + ev.clientX - startX, y: origin.y + ev.clientY - startY }, layer));
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  const consumeDrag = () => {
    const was = dragged.current;
    dragged.current = false;
    return was;
  };

  return (
    <div className="boxes" style={{ height: BOX_HEIGHT }}>
      {boxes.map((b) => {
        const c = counts.get(b.id) ?? { total: 0, unread: 0, news: 0 };
        return (
          <DeskBox
            key={b.id}
            box={b}
            at={positions.get(b.id)!}
            total={c.total}
            unread={c.unread}
            news={c.news}
            pulse={boxPulse[b.id]}
            muted={openBoxId != null && openBoxId !== b.id}
            onGrab={grab}
            consumeDrag={consumeDrag}
          />
        );
      })}
    </div>
  );
});
