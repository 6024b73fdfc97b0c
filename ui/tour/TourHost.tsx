// The tour over the main window: puts the interface where the step needs it, finds the
// element, cuts a hole around it and places the card beside it.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { isDesktop } from '../bridge/bridge';
import { Button } from '../components/controls';
import { useI18n } from '../i18n';
import { mailStore, useMailStore } from '../store/port';
import { chapterOf, isFirstStep, nextMove, normalizeTourDone, progressOf, stepOf, type StepPlace, type TourState } from './chapters';
import { followAnchor, shownAnchor } from './follow';
import { cardWidth, holeOf, placeCard, type Box } from './placement';
import { tourContextOf, tourStore, useTour } from './tourStore';
import './tour.css';

const anchorWait = 600;
// about half a second at 60 frames a second
const STILL_FRAMES = 30;
const tourSwitch = () => (window as { __pelmoraTour?: unknown }).__pelmoraTour === 'auto';

/** Changes only what differs from the step's place, in a fixed order. */
function placeInterface(place: StepPlace) {
  const s = mailStore.getState();
  if (s.page !== place.page) s.setPage(place.page as typeof s.page);
  if (place.section && mailStore.getState().settingsSection !== place.section) s.setSettingsSection(place.section);
  if (place.folder && mailStore.getState().folder !== place.folder) s.setFolder(place.folder);
  if (place.view && mailStore.getState().view !== place.view) s.setView(place.view as typeof s.view);
  const setMode = (s as unknown as { setCalendarMode?: (mode: string) => void }).setCalendarMode;
  if (place.mode && setMode && mailStore.getState().calendarMode !== place.mode) setMode(place.mode);
}

/**
 * The start-up offer, once per window, the first time the store is ready. The tour store remembers it:
 * the host is mounted again after the lock screen, and that is not a new start.
 */
function useStartupOffer() {
  const ready = useMailStore((s) => s.ready);
  useEffect(() => {
    if (!ready) return;
    const settings = mailStore.getState().mailbox?.settings;
    const welcomeAsks = !tourSwitch() && settings?.welcomeSeen !== true;
    tourStore.getState().offerAtStart(!welcomeAsks && (isDesktop() || tourSwitch()));
  }, [ready]);
}

/** Opens the compose sheet for steps on it, and closes it afterwards only if nothing was typed. */
function useComposeForStep(needs: boolean) {
  const opened = useRef<string | null>(null);
  useEffect(() => {
    const s = mailStore.getState();
    if (needs) {
      if (!s.composeOpen) {
        s.openCompose();
        opened.current = JSON.stringify(mailStore.getState().draft);
      }
      return;
    }
    if (opened.current !== null) {
      if (mailStore.getState().composeOpen && JSON.stringify(mailStore.getState().draft) === opened.current) mailStore.getState().dismissCompose();
      opened.current = null;
    }
  }, [needs]);
}

function useWindowSize() {
  const [size, setSize] = useState({ width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onResize = () => setSize({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return size;
}

/** The code of the page a step shows (a screen fetched the first time it is needed), there once this settles. */
export type PageCode = (place: StepPlace) => Promise<unknown>;

/**
 * The step the interface was last placed for. A step begins once its page's code is there: the page is
 * then drawn at once when placed, so the wait for its element does not count the fetch of that code.
 */
function usePlacedStep(state: TourState, pageCode: PageCode): TourState {
  const [placed, setPlaced] = useState<TourState>(null);
  const step = stepOf(state);
  const key = state ? `${state.chapter}/${state.index}` : '';
  useEffect(() => {
    if (!state || !step) {
      setPlaced(null);
      return;
    }
    let live = true;
    // A page whose code cannot be fetched is placed all the same: its element is then missing.
    void pageCode(step.place)
      .catch(() => undefined)
      .then(() => {
        if (!live) return;
        placeInterface(step.place);
        setPlaced(state);
      });
    return () => {
      live = false;
    };
    // The step's identity is its chapter and index.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return placed;
}

/** The anchor's rectangle, followed while it moves; null until found. Missing after 600 ms: the step is unavailable. */
function useAnchor(state: TourState, placed: TourState) {
  const [rect, setRect] = useState<Box | null>(null);
  const step = stepOf(state);
  const key = state ? `${state.chapter}/${state.index}` : '';
  const ready = !!state && !!placed && placed.chapter === state.chapter && placed.index === state.index;
  useEffect(() => {
    setRect(null);
    if (!step || !ready) return;
    return followAnchor(
      () => shownAnchor(step.anchor),
      (now, element, first) => {
        if (first) element.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
        setRect(now);
      },
      () => tourStore.getState().unavailable(),
      { wait: anchorWait, stillFrames: STILL_FRAMES },
    );
    // The step's identity is its chapter and index.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, ready]);
  return rect;
}

function useTourKeys(open: boolean) {
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      const t = tourStore.getState();
      if (event.key === 'Escape') t.close();
      else if (event.key === 'ArrowRight') t.next();
      else if (event.key === 'ArrowLeft') t.previous();
      else return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [open]);
}

export function TourHost({ pageCode }: { pageCode: PageCode }) {
  const { t } = useI18n();
  const state = useTour((s) => s.state);
  const step = stepOf(state);
  const win = useWindowSize();
  useStartupOffer();
  const placed = usePlacedStep(state, pageCode);
  // The sheet goes with the placed step, so it too opens once its code is there.
  useComposeForStep(!!state && !!stepOf(placed)?.place.compose);
  useTourKeys(!!state);

  const rect = useAnchor(state, placed);
  const card = useRef<HTMLDivElement>(null);
  const primary = useRef<HTMLButtonElement>(null);
  const [cardHeight, setCardHeight] = useState(190);
  // Measured after each render of a step, so the placement knows the card's real height.
  useLayoutEffect(() => {
    if (card.current) setCardHeight(card.current.offsetHeight || 190);
  }, [state, rect, win.width]);
  useEffect(() => {
    if (rect) primary.current?.focus();
  }, [rect, state]);

  if (!state || !step) return null;
  // Nothing is drawn while the step's element is looked for; the marker says the tour is still open.
  if (!rect) return <div hidden data-tour-looking={step.id} />;
  const hole = holeOf(rect, win);
  const width = cardWidth(win.width);
  const at = placeCard(hole, { width, height: cardHeight }, win);
  const chapter = chapterOf(state.chapter);
  const mailbox = mailStore.getState().mailbox;
  const context = tourContextOf(mailbox);
  const progress = progressOf(state, context);
  const last = nextMove(state, normalizeTourDone(mailbox?.settings.tourDone), context).state === null;
  const tour = tourStore.getState();

  return (
    <div className="tour" data-tour data-tour-step={step.id}>
      <div className="tour__catcher" />
      <div className="tour__hole" style={{ top: hole.top, left: hole.left, width: hole.width, height: hole.height }} data-tour-hole />
      <div
        ref={card}
        className={`tour__card tour__card--${at.side}`}
        style={{ top: at.top, left: at.left, width }}
        role="dialog"
        aria-labelledby="tour-title"
        data-tour-card
      >
        <p className="tour__chapter">
          {t(chapter.title)}
          <span className="tour__progress" data-tour-progress>
            {progress.chapterStep}/{progress.chapterTotal} · {progress.chapterPosition}/{progress.chapterCount}
          </span>
        </p>
        <h2 id="tour-title">{t(step.title)}</h2>
        <p>{t(step.body)}</p>
        <div className="tour__buttons">
          <button type="button" className="tour__omit" onClick={() => tour.omit()}>
            {t('tour.omit')}
          </button>
          <Button variant="ghost" size="sm" onClick={() => tour.close()}>
            {t('tour.skip')}
          </Button>
          <Button variant="outline" size="sm" disabled={isFirstStep(state, context)} onClick={() => tour.previous()}>
            {t('tour.back')}
          </Button>
          <Button ref={primary} variant="primary" size="sm" onClick={() => tour.next()} data-tour-next>
            {t(last ? 'tour.finish' : 'tour.next')}
          </Button>
        </div>
      </div>
    </div>
  );
}
