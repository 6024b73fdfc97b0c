import { Plus } from 'lucide-react';
import { memo, useMemo, useRef, useState } from 'react';
import { Button, PopoverContent, PopoverRoot, PopoverTrigger, TextInput } from '../../components/controls';
import { boxLabelStyles, boxTones } from '../../model/catalog';
import { randomLabelStyle } from '../../model/boxes';
import type { BoxToneId } from '../../model/types';
import { cx, resolvePalette } from '../../theme/colors';
import { showToast, useMail, useMailApi, useTexts } from '../port';
import { deskArea, newBoxOwner } from './newBox';
import './boxes.css';

const RANDOM = 'random';

/**
 * "Nueva caja": a name, an owner, a cardboard tone and a label style, then the box stands on the desk.
 * Drawn by the desk itself at its bottom left, outside the scrolling layer.
 */
export const NewBoxPopover = memo(function NewBoxPopover({ layerWidth }: { layerWidth: number }) {
  const api = useMailApi();
  const { t } = useTexts();
  const accounts = useMail((s) => s.mailbox?.accounts);
  const shown = useMail((s) => s.accountId);
  const paletteOverrides = useMail((s) => s.mailbox?.settings.palette);
  const cardboard = useMemo(() => resolvePalette(paletteOverrides).boxes, [paletteOverrides]);
  const self = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  // Radix's popover sets its anchor in a layout effect, a second render of the desk's first
  // commit: the popover is mounted only when first opened, in place of the plain button.
  const [armed, setArmed] = useState(false);
  const [name, setName] = useState('');
  const [owner, setOwner] = useState('');
  const [tone, setTone] = useState<BoxToneId>(boxTones[0].id);
  const [style, setStyle] = useState<string>(RANDOM);

  const openChange = (next: boolean) => {
    setOpen(next);
    if (next) {
      setOwner(newBoxOwner(accounts ?? [], shown));
      setTone(boxTones[0].id);
    }
  };

  const create = () => {
    if (!name.trim()) return;
    const s = api.getState();
    if (!s.createBox) return;
    s.createBox(
      name,
      tone,
      deskArea(self.current?.closest<HTMLElement>('[data-desk]') ?? null, layerWidth),
      style === RANDOM ? randomLabelStyle() : style,
      owner,
    );
    if (owner !== shown) {
      const account = accounts?.find((a) => a.id === owner);
      showToast({ tone: 'success', title: t('box.created'), description: account ? t('box.ownerAccount', { name: account.name }) : t('box.ownerAll') });
    }
    setName('');
    setStyle(RANDOM);
    setOpen(false);
  };

  const label = (
    <>
      <Plus size={14} />
      {t('box.new')}
    </>
  );
  if (!armed)
    return (
      <div ref={self} className="newbox">
        <Button
          variant="paper"
          size="sm"
          data-new-box
          aria-haspopup="dialog"
          aria-expanded={false}
          data-state="closed"
          onClick={() => {
            setArmed(true);
            openChange(true);
          }}
        >
          {label}
        </Button>
      </div>
    );

  return (
    <div ref={self} className="newbox">
      <PopoverRoot open={open} onOpenChange={openChange}>
        <PopoverTrigger asChild>
          <Button variant="paper" size="sm" data-new-box>
            {label}
          </Button>
        </PopoverTrigger>
        <PopoverContent side="top" className="newbox__panel" aria-label={t('box.new')}>
          <p className="newbox__hint">{t('box.newHint')}</p>
          <TextInput
            autoFocus
            value={name}
            placeholder={t('box.name')}
            aria-label={t('box.name')}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                create();
              }
            }}
          />
          <label className="newbox__field">
            <span>{t('box.account')}</span>
            <select value={owner} onChange={(e) => setOwner(e.target.value)} data-new-box-owner>
              {(accounts ?? []).map((a) => (
                <option key={a.id} value={a.id}>{`${a.name} · ${a.email}`}</option>
              ))}
              <option value="">{t(accounts?.length ? 'box.accountAll' : 'box.accountNone')}</option>
            </select>
          </label>
          <div className="newbox__field" role="radiogroup" aria-label={t('box.tone')}>
            <span>{t('box.tone')}</span>
            <div className="newbox__tones">
              {boxTones.map((b, i) => (
                <button
                  key={b.id}
                  type="button"
                  role="radio"
                  aria-checked={tone === b.id}
                  aria-label={t(b.labelKey)}
                  title={t(b.labelKey)}
                  className="newbox__tone"
                  style={{ background: cardboard[i] ?? b.cardboard }}
                  onClick={() => setTone(b.id)}
                />
              ))}
            </div>
          </div>
          <div className="newbox__field" role="radiogroup" aria-label={t('box.label')}>
            <span>{t('box.label')}</span>
            <div className="newbox__styles">
              <button
                type="button"
                role="radio"
                aria-checked={style === RANDOM}
                title={t('box.label.randomHint')}
                className={cx('newbox__style', style === RANDOM && 'newbox__style--on')}
                onClick={() => setStyle(RANDOM)}
              >
                {t('box.label.random')}
              </button>
              {boxLabelStyles.map((l) => (
                <button
                  key={l.id}
                  type="button"
                  role="radio"
                  aria-checked={style === l.id}
                  aria-label={t(l.labelKey)}
                  title={t(l.labelKey)}
                  className={cx('newbox__style', `box__name--${l.id}`, style === l.id && 'newbox__style--on')}
                  onClick={() => setStyle(l.id)}
                >
                  Aa
                </button>
              ))}
            </div>
          </div>
          <Button variant="primary" size="sm" disabled={!name.trim()} onClick={create} data-new-box-create>
            {t('box.create')}
          </Button>
        </PopoverContent>
      </PopoverRoot>
    </div>
  );
});
