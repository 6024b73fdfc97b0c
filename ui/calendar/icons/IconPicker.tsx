import * as Dialog from '@radix-ui/react-dialog';
import { Button } from '../../components/controls';
import { countedKey, useI18n } from '../../i18n';
import type { CalendarIcon } from './catalogue';
import { useIcons } from './IconProvider';

export interface IconPickerProps {
  open: boolean;
  value: string | undefined;
  title?: string;
  onPick(id: string | undefined): void;
  onClose(): void;
}

function IconGrid({ icons, value, onPick }: { icons: readonly CalendarIcon[]; value: string | undefined; onPick(id: string): void }) {
  const { t } = useI18n();
  return (
    <div className="icon-picker__grid">
      {icons.map((icon) => (
        <button
          key={icon.id}
          type="button"
          className="icon-picker__item"
          aria-label={t('icons.pick', { name: icon.name })}
          aria-pressed={icon.id === value}
          data-icon-choice={icon.id}
          onClick={() => onPick(icon.id)}
        >
          <img src={icon.url} width={40} height={40} alt="" draggable={false} />
          <span>{icon.name}</span>
        </button>
      ))}
    </div>
  );
}

/** Chooses one icon of the catalogue; choosing closes it. */
export function IconPicker({ open, value, title, onPick, onClose }: IconPickerProps) {
  const { t } = useI18n();
  const icons = useIcons();
  const pick = (id: string | undefined) => {
    onPick(id);
    onClose();
  };
  const failed = !!icons.folderPath && icons.folderError;
  return (
    <Dialog.Root open={open} onOpenChange={(o) => !o && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="pal__backdrop" />
        <Dialog.Content className="icon-picker" data-icon-picker>
          <Dialog.Title className="icon-picker__title">{title ?? t('icons.title')}</Dialog.Title>
          <Dialog.Description className="icon-picker__hint">{t('icons.hint')}</Dialog.Description>
          {failed && <p role="alert">{t('settings.calendarIconFolderMissing')}</p>}
          {icons.system.length === 0 && icons.folder.length === 0 ? (
            <p>{t('icons.empty')}</p>
          ) : (
            <>
              <section>
                <h3>{t('icons.system')}</h3>
                <IconGrid icons={icons.system} value={value} onPick={pick} />
              </section>
              <section data-icon-folder-section>
                <h3>{icons.folderName || t('icons.folder')}</h3>
                {icons.folder.length > 0 ? (
                  <>
                    <p className="icon-picker__count">{t(countedKey('settings.calendarIconFolderCount', icons.folder.length), { n: icons.folder.length })}</p>
                    <IconGrid icons={icons.folder} value={value} onPick={pick} />
                  </>
                ) : (
                  <p>{icons.folderPath ? t('icons.folderEmpty') : t('icons.noFolder')}</p>
                )}
              </section>
            </>
          )}
          <div className="icon-picker__actions">
            {value && (
              <Button variant="ghost" onClick={() => pick(undefined)}>
                {t('icons.clear')}
              </Button>
            )}
            <Button variant="secondary" onClick={onClose}>
              {t('icons.close')}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
